// The mint band sliding along the header's bottom two rows while a background task runs. Its offset follows
// the animation clock alone (one cycle per 1400 ms), so a shimmer that appears starts mid-cycle.
pragma ComponentBehavior: Bound
import QtQuick

Item {
    id: track

    required property real window_width
    // The window's animation clock, in milliseconds.
    required property real clock_ms

    x: 0
    y: 54
    width: window_width
    height: 2
    clip: true

    Rectangle {
        x: track.window_width * ((track.clock_ms % 1400) / 1400 * 1.4 - 0.4)
        width: track.window_width * 0.4
        height: 2
        color: "#55DEC5"
    }
}
