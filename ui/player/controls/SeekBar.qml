// The seek bar across the top of the controls bar: a track with its played part, the knob while the pointer is
// on it, and a pointer area. A press or drag only moves the fill; the release asks for one seek to the last
// place, in 0..maximum (seconds of the live window on a live stream).
pragma ComponentBehavior: Bound
import QtQuick

Item {
    id: bar

    required property real position
    required property real maximum
    required property bool seekable
    signal seek_requested(real seconds)
    signal interacted()

    readonly property bool hovered: touch.containsMouse
    readonly property bool active: hovered || touch.pressed
    readonly property real pointer_ratio: Math.min(Math.max(touch.mouseX / Math.max(width, 1), 0), 1)
    property real drag_value: 0
    readonly property real shown_value: touch.pressed ? drag_value : position
    // The accessible value: the position as a clock, made again only when its second changes.
    readonly property real position_seconds: clock.whole_seconds(position)
    readonly property string value: clock.format_clock_time(position_seconds)
    readonly property real progress: maximum > 0 ? Math.min(Math.max(shown_value / maximum, 0), 1) : 0

    height: 16
    Accessible.role: Accessible.Slider

    ClockTime { id: clock }

    Rectangle {
        objectName: "seek_track"
        y: bar.active ? 5.5 : 6.5
        width: bar.width
        height: bar.active ? 5 : 3
        color: "#40FFFFFF"

        Rectangle {
            objectName: "seek_fill"
            width: bar.progress * bar.width
            height: parent.height
            color: "#55DEC5"
        }
    }

    Repeater {
        model: bar.active && bar.seekable ? 1 : 0
        SeekKnob {
            objectName: "seek_knob"
            x: bar.progress * bar.width - 7
            y: 1
        }
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        enabled: bar.seekable
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onPressed: {
            bar.drag_value = bar.pointer_ratio * bar.maximum
            bar.interacted()
        }
        onPositionChanged: {
            if (!pressed) return
            bar.drag_value = bar.pointer_ratio * bar.maximum
            bar.interacted()
        }
        onReleased: {
            bar.seek_requested(bar.drag_value)
            bar.interacted()
        }
    }
}
