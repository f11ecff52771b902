// The player's host slot: the video surface over the whole player box, the playback state it shows and its
// callbacks. `video_x`/`video_y` give the video area's place in window coordinates.
import QtQuick
import Brisquelle
import Brisquelle.Core

Item {
    id: player

    property var frame
    property var texture
    property real position: 0
    property real duration: 0
    property bool started: false
    property bool playing: false
    property bool buffering: false
    property bool loading: false
    property bool live: false
    property bool live_window_available: false
    property real live_window_position: 0
    property real live_window_length: 0
    property LabelListModel quality_labels
    property int selected_quality: 0
    property string render_size_text: ""
    property string title: ""
    property bool cinema: false
    property bool mini_player: false
    property bool wide_layout: false
    property bool suggestions_available: false
    property real volume: 70
    property bool muted: false

    readonly property real video_x: x + surface.x
    readonly property real video_y: y + surface.y

    signal autoplay_toggled(bool on)
    signal hide_requested()
    signal stop_requested()
    signal fullscreen_toggled(bool on)
    signal cinema_toggle()
    signal cinema_leave()
    signal input_trace(string text)
    signal next_video()
    signal pause_toggle()
    signal quality_chosen(string label)
    signal back_to_live()
    signal seek_requested(real seconds)
    signal mute_changed(bool muted)
    signal volume_changed(real volume)
    signal speed_changed(real factor)
    signal mini_player_button()
    signal wide_layout_button()

    VideoSurface {
        id: surface
        width: player.width
        height: player.height
        texture: player.texture
        frame: player.frame
    }
}
