// The controls bar along the bottom of the player: its inputs and actions. The bar lays itself out over the
// player's width.
import QtQuick

Item {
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

    signal pause_toggle()
    signal seek_requested(real seconds)
    signal back_to_live()
    signal volume_changed(real volume)
    signal mute_changed(bool muted)
    signal autoplay_toggled(bool on)
    signal next_video()
    signal settings_toggled()
    signal mini_player_button()
    signal wide_layout_button()
    signal cinema_toggle()
    signal interacted()

    width: player_width
    height: 64

    // The bar's own pointer area: a click on an empty place does nothing and never reaches the video.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onPositionChanged: bar.interacted()
    }
}
