pragma ComponentBehavior: Bound
// The bubble above the seek bar with the time under the pointer, kept 4 px inside the bar's edges.
import QtQuick

Rectangle {
    id: preview

    required property real player_width
    required property real pointer_ratio
    required property real duration

    readonly property string time_text: clock.format_clock_time(pointer_ratio * duration)

    x: {
        const centred = 12 + pointer_ratio * (player_width - 24) - width / 2
        const right = player_width - width - 4
        // Without a right limit (NaN) the centred place holds.
        return Math.max(isNaN(right) ? centred : Math.min(centred, right), 4)
    }
    y: -30
    width: label.implicitWidth + 14
    height: 24
    radius: 4
    color: "#D8000000"

    ClockTime { id: clock }

    Text {
        id: label
        anchors.centerIn: parent
        text: preview.time_text
        textFormat: Text.PlainText
        color: "#FFFFFF"
        font.pixelSize: 12
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
