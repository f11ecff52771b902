// The small volume slider: shows `value` (0..100); a press or a drag reports the level under the pointer.
import QtQuick

Item {
    id: slider

    required property real value
    signal moved(real volume)

    readonly property real fraction: Math.min(Math.max(value / 100, 0), 1)
    // Rounded half away from zero.
    readonly property string value_text: (value < 0 ? -Math.round(-value) : Math.round(value)) + " %"

    width: 64
    height: 24
    Accessible.role: Accessible.Slider
    Accessible.name: "Volume"
    Accessible.description: value_text

    Rectangle {
        y: 10.5
        width: 64
        height: 3
        color: "#40FFFFFF"

        Rectangle {
            objectName: "volume_fill"
            width: slider.fraction * 64
            height: 3
            color: "#FFFFFF"
        }
    }

    Rectangle {
        objectName: "volume_knob"
        x: slider.fraction * 52
        y: 6
        width: 12
        height: 12
        radius: 6
        color: "#FFFFFF"
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        function report() { slider.moved(Math.min(Math.max(mouseX / 64, 0), 1) * 100) }
        onPressed: report()
        onPositionChanged: if (pressed) report()
    }
}
