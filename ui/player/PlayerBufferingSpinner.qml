pragma ComponentBehavior: Bound
// The buffering ring, centred in the player: 32 px in the mini-player, 48 px otherwise. No input.
import QtQuick
import Brisquelle

LoadingSpinner {
    required property real player_width
    required property real player_height
    required property bool mini_player

    readonly property real size: mini_player ? 32 : 48
    x: (player_width - size) / 2
    y: (player_height - size) / 2
    width: size
    height: size
}
