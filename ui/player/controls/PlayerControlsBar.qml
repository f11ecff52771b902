// The player's controls bar, W × 64 along the bottom of the player: the seek bar, then play/pause, next video,
// mute, volume, the time label or the live indicator, and at the right the autoplay switch, settings,
// mini-player, wide layout and full screen. The bar's pointer area holds its controls: clicks on its
// empty parts never reach the video, pointer moves and drags on it raise `interacted`, and `hovered` holds while
// the pointer is anywhere over it. Every control raises `interacted` before its own signal, except the
// mini-player and wide-layout buttons. Its buttons take the keyboard focus by Tab, never by a click; the bar is
// a focus scope, so that the player sees when the focus is in it.
// Not bound: Qt 6.4's Loader refuses to create a component of a file with `pragma ComponentBehavior: Bound`
// ("Cannot instantiate bound component outside its creation context"), so the Loaders' components read this
// file's ids unbound and the linter's unqualified-access check is off around them.
import QtQuick
import Brisquelle

FocusScope {
    id: bar

    required property real player_width
    required property real player_height
    required property real position
    required property real duration
    required property bool playing
    required property bool live
    required property bool live_window_available
    required property real live_window_position
    required property real live_window_length
    required property real volume
    required property bool muted
    required property bool autoplay
    required property bool cinema
    required property bool mini_player
    required property bool wide_layout
    required property bool suggestions_available
    required property bool settings_open
    // A stream is open (not ended) / a stream is being prepared.
    property bool started: true
    property bool loading: false
    readonly property bool hovered: area.containsMouse

    signal pause_toggle()
    signal seek_requested(real seconds)
    signal back_to_live()
    signal volume_set(real volume)
    signal mute_changed(bool muted)
    signal autoplay_toggled(bool on)
    signal next_video()
    signal settings_toggled()
    signal mini_player_button()
    signal wide_layout_button()
    signal cinema_toggle()
    signal interacted()

    readonly property bool shows_pause: started && playing

    width: player_width
    height: 64

    // The controls are its children, so that it stays hovered while the pointer is over any of them.
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onContainsMouseChanged: if (containsMouse) bar.interacted()
        onPositionChanged: bar.interacted()

        SeekBar {
            id: seek_bar
            objectName: "seek_bar"
            x: 12
            width: bar.player_width - 24
            position: bar.live ? bar.live_window_position : bar.position
            maximum: Math.max(bar.live ? bar.live_window_length : bar.duration, 1)
            seekable: bar.started && !bar.loading && (bar.live ? bar.live_window_available : bar.duration > 0)
            onSeek_requested: seconds => bar.seek_requested(seconds)
            onInteracted: bar.interacted()
        }

        // qmllint disable unqualified
        Loader {
            objectName: "seek_preview"
            active: seek_bar.hovered && !bar.live && bar.duration > 0
            sourceComponent: SeekPreview {
                player_width: bar.player_width
                pointer_ratio: seek_bar.pointer_ratio
                duration: bar.duration
            }
        }
        // qmllint enable unqualified

        ControlsBarButton {
            objectName: "play_pause_button"
            x: 8
            y: 20
            enabled: !bar.loading
            icon: bar.shows_pause
                  ? "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path fill=\"#fff\" d=\"M6.500 4h4v16h-4zM13.500 4h4v16h-4z\"/></svg>"
                  : "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path fill=\"#fff\" d=\"M7.500 4.700v14.600a.8.8 0 0 0 1.200.7l11.800-7.300a.8.8 0 0 0 0-1.400L8.700 4a.8.8 0 0 0-1.200.7z\"/></svg>"
            accessible_label: bar.shows_pause ? "Pause" : "Lecture"
            onClicked: {
                bar.interacted()
                bar.pause_toggle()
            }
        }

        ControlsBarButton {
            objectName: "next_button"
            x: 48
            y: 20
            enabled: bar.suggestions_available
            icon: "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path fill=\"#fff\" d=\"M5 4.800v14.400a.7.7 0 0 0 1.100.6L16 13.400V20h3V4h-3v6.600L6.100 4.200A.7.7 0 0 0 5 4.800z\"/></svg>"
            accessible_label: "Vidéo suivante"
            onClicked: {
                bar.interacted()
                bar.next_video()
            }
        }

        ControlsBarButton {
            objectName: "mute_button"
            readonly property string speaker: "M3.500 9v6H8l5.500 4.500v-15L8 9z"
            x: 88
            y: 20
            icon: "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path fill=\"#fff\" d=\"" + speaker
                  + (bar.muted || bar.volume <= 0
                     ? "M22 9.600 20.600 8.200 18 10.800l-2.600-2.600L14 9.600l2.600 2.600-2.600 2.600 1.400 1.400 2.600-2.600 2.600 2.600 1.400-1.400-2.600-2.600z"
                     : bar.volume < 50 ? "M16 7.700v8.600a4.800 4.800 0 0 0 0-8.600z"
                                       : "M16 7.700v8.600a4.800 4.800 0 0 0 0-8.600zm0-4.400v2.200a7 7 0 0 1 0 13v2.200a9.200 9.200 0 0 0 0-17.400z")
                  + "\"/></svg>"
            accessible_label: bar.muted ? "Réactiver le son" : "Couper le son"
            onClicked: {
                const muted = !bar.muted
                bar.interacted()
                bar.mute_changed(muted)
            }
        }

        VolumeSlider {
            objectName: "volume_slider"
            x: 130
            y: 28
            volume: bar.volume
            onMoved: volume => {
                bar.interacted()
                bar.volume_set(volume)
            }
        }

        // qmllint disable unqualified
        Loader {
            objectName: "live_indicator"
            active: bar.live
            sourceComponent: LiveIndicator {
                window_available: bar.live_window_available
                window_position: bar.live_window_position
                window_length: bar.live_window_length
                started: bar.started
                loading: bar.loading
                onBack_to_live: {
                    bar.interacted()
                    bar.back_to_live()
                }
            }
        }
        // qmllint enable unqualified

        // qmllint disable unqualified
        Loader {
            objectName: "time_label"
            active: !bar.live
            sourceComponent: PlayerTimeLabel {
                player_width: bar.player_width
                position: bar.position
                duration: bar.duration
            }
        }
        // qmllint enable unqualified

        // qmllint disable unqualified
        Loader {
            objectName: "autoplay_switch"
            x: bar.player_width - 212
            y: 30
            active: bar.player_width >= 620
            sourceComponent: AutoplaySwitch {
                autoplay: bar.autoplay
                onToggled: on => {
                    bar.interacted()
                    bar.autoplay_toggled(on)
                }
            }
        }
        // qmllint enable unqualified

        ControlsBarButton {
            objectName: "settings_button"
            x: bar.player_width - 168
            y: 20
            icon: Icons.gear
            accessible_label: "Réglages de lecture"
            onClicked: {
                bar.interacted()
                bar.settings_toggled()
            }
        }

        // qmllint disable unqualified
        Loader {
            objectName: "mini_player_button"
            x: bar.player_width - 128
            y: 20
            active: !bar.cinema
            sourceComponent: MiniPlayerButton {
                onClicked: bar.mini_player_button()
            }
        }
        // qmllint enable unqualified

        // qmllint disable unqualified
        Loader {
            objectName: "wide_layout_button"
            x: bar.player_width - 88
            y: 20
            active: !bar.cinema
            sourceComponent: WideLayoutButton {
                wide_layout: bar.wide_layout
                onClicked: bar.wide_layout_button()
            }
        }
        // qmllint enable unqualified

        ControlsBarButton {
            objectName: "full_screen_button"
            x: bar.player_width - 48
            y: 20
            icon: Icons.stroke(2.2, bar.cinema ? "M9 4v5H4M20 9h-5V4M15 20v-5h5M4 15h5v5" : "M4 9V4h5M15 4h5v5M20 15v5h-5M9 20H4v-5")
            accessible_label: bar.cinema ? "Quitter le plein écran" : "Plein écran"
            onClicked: {
                bar.interacted()
                bar.cinema_toggle()
            }
        }
    }
}
