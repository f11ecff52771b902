// The one player of the window, laid over the watch page, the whole window (cinema) or the bottom right corner
// (mini-player), with its callbacks relayed to MainWindow. Volume, mute and autoplay are the window's own
// values: the player shows them and writes its changes back.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle
import Brisquelle.Core

PlayerView {
    id: player

    required property MainWindow mainWindow
    required property WindowLayout layout

    visible: layout.player_shown
    x: layout.player_x
    y: layout.player_y
    width: layout.player_width
    height: layout.player_height
    frame: mainWindow.video_frame
    texture: mainWindow.video_texture
    position: mainWindow.playback_position
    duration: mainWindow.playback_duration
    started: mainWindow.playback_started
    playing: mainWindow.playing
    buffering: mainWindow.buffering
    loading: mainWindow.stream_loading
    live: mainWindow.is_live
    live_window_available: mainWindow.live_window_available
    live_window_position: mainWindow.live_window_position
    live_window_length: mainWindow.live_window_length
    quality_labels: mainWindow.quality_options
    selected_quality: mainWindow.selected_quality
    render_size_text: mainWindow.render_size_text
    title: mainWindow.current_video_title
    cinema: mainWindow.cinema_mode
    mini_player: layout.mini_player_active
    wide_layout: mainWindow.wide_watch_layout
    suggestions_available: mainWindow.watch_suggestions_available
    volume: mainWindow.volume
    muted: mainWindow.muted
    autoplay: mainWindow.autoplay_enabled

    // The player takes the keyboard focus whenever the core shows it.
    Component.onCompleted: mainWindow.set_player_item(player)

    onAutoplay_toggled: on => {
        mainWindow.autoplay_enabled = on
        mainWindow.autoplay_toggled(on)
    }
    onHide_requested: mainWindow.hide_player()
    onStop_requested: mainWindow.stop_playback()
    onPointer_visibility_changed: visible => mainWindow.pointer_visibility_changed(visible)
    onCinema_toggle: mainWindow.cinema_toggle()
    onCinema_leave: mainWindow.cinema_leave()
    onInput_trace: text => mainWindow.input_trace(text)
    onNext_video: mainWindow.play_up_next()
    onPause_toggle: mainWindow.pause_toggle()
    onQuality_chosen: label => mainWindow.quality_changed(label)
    onBack_to_live: mainWindow.back_to_live()
    onSeek_requested: seconds => mainWindow.seek(seconds)
    onMute_changed: muted => {
        mainWindow.muted = muted
        mainWindow.mute_changed(muted)
    }
    onVolume_set: volume => {
        mainWindow.volume = volume
        mainWindow.volume_set(volume)
    }
    onSpeed_changed: factor => mainWindow.speed_changed(factor)
    onMini_player_button: layout.mini_player_active ? mainWindow.show_player() : mainWindow.hide_player()
    onWide_layout_button: mainWindow.wide_watch_layout = !mainWindow.wide_watch_layout
}
