pragma ComponentBehavior: Bound
// The dim veil over the hovered mini-player, under its buttons. No input.
import QtQuick

Rectangle {
    required property real player_width
    required property real player_height

    width: player_width
    height: player_height
    color: "#60000000"
}
