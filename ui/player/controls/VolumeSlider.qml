pragma ComponentBehavior: Bound
// The small volume slider: shows `volume` (0..100); a press or a drag reports the level under the pointer.
import QtQuick

Item {
    id: slider

    required property real volume
    signal moved(real volume)

    readonly property real fraction: Math.min(Math.max(volume / 100, 0), 1)
    // The accessible value: the level rounded half away from zero, then " %".
    readonly property string value: (volume < 0 ? -Math.round(-volume) : Math.round(volume)) + " %"

    width: 64
    height: 24
    Accessible.role: Accessible.Slider
    Accessible.name: "Volume"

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
