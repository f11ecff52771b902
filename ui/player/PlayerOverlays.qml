// The overlays over the video, below the controls, back to front: the buffering spinner, the replay overlay,
// the mini-player's progress line and hover shade, then the mini-player's three buttons (expand, close, play),
// which show while the pointer is over the mini-player. Each conditional part exists only while its condition
// holds, the buttons from the first mini-player on. Every action leaves through a signal.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Item {
    id: overlays

    required property real player_width
    required property real player_height
    required property bool mini_player
    required property bool loading
    required property bool buffering
    required property bool replay_offered
    required property bool playing
    required property real position
    required property real duration
    // The mini-player's buttons and shade: the pointer is over the mini-player.
    required property bool buttons_shown

    signal pause_toggle()
    signal mini_player_button()
    signal stop_requested()

    width: player_width
    height: player_height

    Repeater {
        model: overlays.loading || overlays.buffering ? 1 : 0
        PlayerBufferingSpinner {
            objectName: "player_spinner"
            player_width: overlays.player_width
            player_height: overlays.player_height
            mini_player: overlays.mini_player
        }
    }
    Repeater {
        model: overlays.replay_offered ? 1 : 0
        ReplayOverlay {
            objectName: "replay_overlay"
            player_width: overlays.player_width
            player_height: overlays.player_height
            onReplay: overlays.pause_toggle()
        }
    }
    Repeater {
        model: overlays.mini_player ? 1 : 0
        MiniPlayerProgress {
            objectName: "mini_player_progress"
            player_width: overlays.player_width
            player_height: overlays.player_height
            position: overlays.position
            duration: overlays.duration
        }
    }
    Repeater {
        model: overlays.buttons_shown ? 1 : 0
        MiniPlayerHoverShade {
            objectName: "mini_player_shade"
            player_width: overlays.player_width
            player_height: overlays.player_height
        }
    }

    // The buttons are made the first time the player turns into the mini-player.
    LazyPart {
        wanted: overlays.mini_player
        part: Item {
            IconButton {
                objectName: "mini_expand_button"
                visible: overlays.buttons_shown
                x: 6
                y: 6
                width: 36
                height: 36
                icon_size: 20
                icon: Icons.stroke(2, "M4 10V4h6M20 14v6h-6M4 4l7 7M20 20l-7-7")
                accessible_label: "Agrandir le lecteur"
                onClicked: overlays.mini_player_button()
            }
            IconButton {
                objectName: "mini_close_button"
                visible: overlays.buttons_shown
                x: overlays.player_width - 42
                y: 6
                width: 36
                height: 36
                icon_size: 20
                icon: Icons.stroke(2, "M6 6l12 12M18 6L6 18")
                accessible_label: "Fermer le lecteur"
                onClicked: overlays.stop_requested()
            }
            IconButton {
                objectName: "mini_play_button"
                visible: overlays.buttons_shown && !overlays.loading
                x: (overlays.player_width - 56) / 2
                y: (overlays.player_height - 56) / 2
                width: 56
                height: 56
                icon_size: 36
                icon: "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path fill=\"#fff\" d=\""
                    + (overlays.playing ? "M6.500 4h4v16h-4zM13.500 4h4v16h-4z"
                        : "M7.500 4.700v14.600a.8.8 0 0 0 1.200.7l11.800-7.300a.8.8 0 0 0 0-1.400L8.700 4a.8.8 0 0 0-1.200.7z")
                    + "\"/></svg>"
                accessible_label: overlays.playing ? "Pause" : "Lecture"
                onClicked: overlays.pause_toggle()
            }
        }
    }
}
