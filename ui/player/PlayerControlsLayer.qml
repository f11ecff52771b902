// The player's controls, the top of its stack, back to front: the title shade (cinema mode), the bottom shade,
// the controls bar and the settings popup, each existing only while its condition holds. The bar's and the
// popup's signals go on to the player; `interacted` comes first for every one that shows the controls.
// `controls_hover` reports the pointer resting on the bar or the popup; `bar_focused` a bar button holding the
// keyboard focus.
// Not bound: Qt 6.4's Loader refuses to create a component of a file with `pragma ComponentBehavior: Bound`
// ("Cannot instantiate bound component outside its creation context"), so the Loaders' components read this
// file's ids unbound and the linter's unqualified-access check is off around them.
import QtQuick
import Brisquelle
import Brisquelle.Core

Item {
    id: controls

    required property real player_width
    required property real player_height
    required property bool controls_shown
    required property bool popup_shown
    required property string title
    required property real position
    required property real duration
    required property bool started
    required property bool playing
    required property bool loading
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
    required property LabelListModel quality_labels
    required property int selected_quality
    required property string render_size_text
    required property real speed
    required property int settings_page

    readonly property bool bar_focused: (controls_bar.item as Item)?.activeFocus ?? false

    signal interacted()
    signal controls_hover(bool hovered)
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
    signal page_requested(int page)
    signal quality_chosen(string label)
    signal speed_chosen(real factor)
    signal settings_closed()

    width: player_width
    height: player_height

    // qmllint disable unqualified
    Loader {
        objectName: "player_title_shade"
        active: controls.controls_shown && controls.cinema
        sourceComponent: PlayerTitleShade {
            player_width: controls.player_width
            title: controls.title
        }
    }
    Loader {
        objectName: "player_bottom_shade"
        active: controls.controls_shown
        sourceComponent: PlayerBottomShade {
            player_width: controls.player_width
            player_height: controls.player_height
        }
    }
    Loader {
        id: controls_bar
        objectName: "player_controls_bar"
        active: controls.controls_shown
        y: controls.player_height - height
        sourceComponent: PlayerControlsBar {
            player_width: controls.player_width
            player_height: controls.player_height
            position: controls.position
            duration: controls.duration
            playing: controls.started && controls.playing
            live: controls.live
            live_window_available: controls.live_window_available
            live_window_position: controls.live_window_position
            live_window_length: controls.live_window_length
            volume: controls.volume
            muted: controls.muted
            autoplay: controls.autoplay
            cinema: controls.cinema
            mini_player: controls.mini_player
            wide_layout: controls.wide_layout
            suggestions_available: controls.suggestions_available
            settings_open: controls.settings_open
            started: controls.started
            loading: controls.loading

            onInteracted: controls.interacted()
            onPause_toggle: {
                controls.interacted()
                controls.pause_toggle()
            }
            onSeek_requested: seconds => {
                controls.interacted()
                controls.seek_requested(seconds)
            }
            onBack_to_live: {
                controls.interacted()
                controls.back_to_live()
            }
            onVolume_set: value => {
                controls.interacted()
                controls.volume_set(value)
            }
            onMute_changed: value => {
                controls.interacted()
                controls.mute_changed(value)
            }
            onAutoplay_toggled: value => {
                controls.interacted()
                controls.autoplay_toggled(value)
            }
            onNext_video: {
                controls.interacted()
                controls.next_video()
            }
            onSettings_toggled: {
                controls.interacted()
                controls.settings_toggled()
            }
            onMini_player_button: controls.mini_player_button()
            onWide_layout_button: controls.wide_layout_button()
            onCinema_toggle: {
                controls.interacted()
                controls.cinema_toggle()
            }

            // The bar holds the controls up while the pointer rests on it.
            HoverHandler {
                onHoveredChanged: {
                    controls.controls_hover(hovered)
                    if (hovered)
                        controls.interacted()
                }
            }
        }
    }
    Loader {
        objectName: "player_settings_popup"
        active: controls.popup_shown
        sourceComponent: PlayerSettingsPopup {
            player_width: controls.player_width
            player_height: controls.player_height
            quality_labels: controls.quality_labels
            selected_quality: controls.selected_quality
            render_size_text: controls.render_size_text
            speed: controls.speed
            page: controls.settings_page

            onPage_requested: page => controls.page_requested(page)
            onQuality_chosen: label => {
                controls.interacted()
                controls.quality_chosen(label)
            }
            onSpeed_chosen: factor => controls.speed_chosen(factor)
            onClosed: controls.settings_closed()

            HoverHandler {
                onHoveredChanged: controls.controls_hover(hovered)
            }
        }
    }
    // qmllint enable unqualified
}
