pragma ComponentBehavior: Bound
// Position and duration of an ordinary stream, "1:05 / 1:00:00", ending 12 px before the autoplay switch.
import QtQuick

Text {
    id: label

    required property real player_width
    required property real position
    required property real duration

    // The text follows whole seconds: a position that moves within its second leaves it alone.
    readonly property real shown_position: clock.whole_seconds(position)
    readonly property real shown_duration: clock.whole_seconds(duration)

    x: 206
    y: 20
    width: Math.max(player_width - 430, 1)
    height: 40
    text: clock.format_clock_time(shown_position) + " / " + clock.format_clock_time(shown_duration)
    textFormat: Text.PlainText
    color: "#FFFFFF"
    font.pixelSize: 13
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    ClockTime { id: clock }
}
