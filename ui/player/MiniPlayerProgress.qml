pragma ComponentBehavior: Bound
// The 3-px progress line along the bottom edge of the mini-player; no fill while the duration is unknown.
import QtQuick

Rectangle {
    id: track

    required property real player_width
    required property real player_height
    required property real position
    required property real duration

    readonly property real ratio: duration > 0 ? Math.min(Math.max(position / duration, 0), 1) : 0
    y: player_height - 3
    width: player_width
    height: 3
    color: "#40FFFFFF"

    Rectangle {
        objectName: "mini_progress_fill"
        width: track.player_width * track.ratio
        height: 3
        color: "#55DEC5"
    }
}
