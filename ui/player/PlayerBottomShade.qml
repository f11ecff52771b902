pragma ComponentBehavior: Bound
// The dark band behind the controls bar, darkest at the player's bottom edge. No input.
import QtQuick

Rectangle {
    required property real player_width
    required property real player_height

    y: player_height - 96
    width: player_width
    height: 96
    gradient: Gradient {
        GradientStop { position: 0; color: "#00000000" }
        GradientStop { position: 1; color: "#C8000000" }
    }
}
