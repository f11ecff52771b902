pragma ComponentBehavior: Bound
// The one player surface of the window: its state, the operations its parts share (show the controls, seek,
// volume, mute, speed), the controls' visibility with their auto-hide and the surface's hover, over a stack of
// parts back to front: the key map's scope, the video picture, the pointer area, the overlays (spinner, replay,
// mini-player), the controls layer (shades, controls bar, settings popup) and the focus ring; the pointer area,
// the overlays and the controls layer are made the first time the player shows and kept afterwards. Tab from the
// key scope reaches the controls bar's buttons; the keys they let through go to the key map. Every action leaves
// through a signal; the host turns them into window callbacks. `video_x`/`video_y` give the video area's place
// in window coordinates.
import QtQuick
import Brisquelle
import Brisquelle.Core

FocusScope {
    id: player

    // The picture goes straight to the surface, with no script value made for each frame.
    property alias frame: surface.frame
    property alias texture: surface.texture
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
    property bool autoplay: true

    // Timing, in milliseconds; tests shorten them.
    property int click_interval: 240
    property int auto_hide_interval: 3000

    // The surface's own state.
    property bool controls_visible: false
    property bool controls_auto_hide: false
    property bool controls_hovered: false
    property bool settings_open: false
    // The settings popup's page (0 the menu, 1 the qualities, 2 the speeds): the player's, so that it outlives
    // the popup, which the mini-player drops and brings back. Closing the popup returns it to the menu.
    property int settings_page: 0
    property int speed_index: 3
    readonly property list<real> speed_values: [0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0]
    readonly property real speed: speed_values[speed_index]

    // The parts made on the player's first show (null before).
    readonly property PlayerPointerArea pointer_area: pointer_host.item as PlayerPointerArea
    readonly property PlayerControlsLayer controls_layer: controls_host.item as PlayerControlsLayer

    // A click's pause waits for the click interval, in case a double click follows.
    readonly property bool click_timer_running: pointer_area !== null && pointer_area.click_timer_running

    readonly property bool paused: started && !playing && !loading && !buffering
    // A seek has somewhere to go: the live window on a live stream, else a clip of known duration.
    readonly property bool seekable: started && (live ? live_window_available : duration > 0)
    // The span a seek moves in.
    readonly property real seek_length: live ? live_window_length : duration
    // The latest digit pressed while the file plays but its length is not known yet (the player reports the
    // length after the file loads), or -1; it seeks once the length arrives and is dropped with the file.
    property int pending_tenth: -1
    readonly property bool replay_offered: !started && !loading && title !== ""
    readonly property bool controls_shown: !mini_player
        && (controls_visible || settings_open || (paused && !cinema))
    // The pointer is over the surface or anything on it (the mini-player's buttons included).
    readonly property bool pointer_inside: surface_hover.hovered
    // A button of the controls bar has the keyboard focus: the controls stay up.
    readonly property bool controls_focused: controls_layer !== null && controls_layer.bar_focused
    readonly property bool mini_buttons_shown: mini_player && pointer_inside

    readonly property real video_x: x
    readonly property real video_y: y

    signal autoplay_toggled(bool on)
    signal hide_requested()
    signal stop_requested()
    signal pointer_visibility_changed(bool visible)
    signal cinema_toggle()
    signal cinema_leave()
    signal input_trace(string text)
    signal next_video()
    signal pause_toggle()
    signal quality_chosen(string label)
    signal back_to_live()
    signal seek_requested(real seconds)
    signal mute_changed(bool muted)
    signal volume_set(real volume)
    signal speed_changed(real factor)
    signal mini_player_button()
    signal wide_layout_button()

    // Shows the controls and gives them another full auto-hide interval.
    function show_controls() {
        controls_visible = true
        controls_auto_hide = true
        auto_hide_timer.restart()
    }
    // A relative seek: within the live window on a live stream, else within the clip; nothing while there is
    // nothing to seek in.
    function seek_by(delta: real) {
        if (!seekable)
            return
        seek_requested(Math.max(Math.min((live ? live_window_position : position) + delta, seek_length), 0))
        show_controls()
    }
    // The share digit / 10 of the live window or of the clip; kept for later while its length is unknown.
    function seek_to_tenth(digit: int) {
        if (seekable)
            seek_requested(seek_length * digit / 10)
        else if (started)
            pending_tenth = digit
        else
            return
        show_controls()
    }
    // A live window can be announced a moment before its length: the kept digit waits for both.
    function seek_to_pending_tenth() {
        if (pending_tenth < 0 || !seekable || seek_length <= 0)
            return
        const digit = pending_tenth
        pending_tenth = -1
        seek_requested(seek_length * digit / 10)
    }
    function change_volume(delta: real) {
        volume_set(Math.min(Math.max(volume + delta, 0), 100))
        show_controls()
    }
    function toggle_mute() {
        mute_changed(!muted)
        show_controls()
    }
    function select_speed(index: int) {
        speed_index = Math.min(Math.max(index, 0), speed_values.length - 1)
        speed_changed(speed_values[speed_index])
        show_controls()
    }

    Keys.onPressed: event => key_map.controls_key_pressed(event)
    Keys.onReleased: event => key_map.controls_key_released(event)

    onStartedChanged: pending_tenth = -1
    onSeekableChanged: seek_to_pending_tenth()
    onSeek_lengthChanged: seek_to_pending_tenth()
    onSettings_openChanged: {
        if (!settings_open)
            settings_page = 0
    }
    onControls_visibleChanged: {
        if (!controls_visible)
            controls_hovered = false
        pointer_visibility_changed(cinema ? controls_visible : true)
    }
    onCinemaChanged: {
        controls_visible = false
        settings_open = false
        controls_auto_hide = false
        pointer_visibility_changed(!cinema)
    }

    // Every part fits inside a player at least 96 high (the shades' height). The software renderer leaves stale
    // pixels behind a clip that moves with the player, so only a smaller player clips its parts.
    clip: height < 96

    Timer {
        id: auto_hide_timer
        interval: player.auto_hide_interval
        running: player.controls_auto_hide
        repeat: true
        onTriggered: {
            if (player.controls_hovered || player.settings_open || player.controls_focused)
                return
            player.controls_visible = false
            player.controls_auto_hide = false
            // The focus comes back from the controls, never from outside the player (the header's search box);
            // Tab took it there, so the ring shows it back on the surface.
            if (player.activeFocus)
                key_map.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    // Hover of the whole surface, kept while the pointer is over the surface's own parts; every move over it
    // shows the controls. The window repeats hover events while items redraw (each video frame): only a new
    // pointer position counts as a move.
    HoverHandler {
        id: surface_hover
        property real last_x: NaN
        property real last_y: NaN
        onHoveredChanged: {
            if (hovered)
                player.show_controls()
            else if (!player.cinema && !player.controls_hovered)
                player.controls_visible = false
        }
        onPointChanged: {
            const at = point.scenePosition
            if (!hovered || (at.x === last_x && at.y === last_y))
                return
            last_x = at.x
            last_y = at.y
            player.show_controls()
        }
    }

    Rectangle {
        width: player.width
        height: player.height
        color: "#000000"
    }

    PlayerKeyMap {
        id: key_map
        width: player.width
        height: player.height
        loading: player.loading
        cinema: player.cinema
        suggestions_available: player.suggestions_available
        digits_seek: player.started

        onInput_trace: text => player.input_trace(text)
        onHide_requested: player.hide_requested()
        onPause_toggle: player.pause_toggle()
        onSeek_by: seconds => player.seek_by(seconds)
        onSeek_to_tenth: digit => player.seek_to_tenth(digit)
        onVolume_by: delta => player.change_volume(delta)
        onMute_toggle: player.toggle_mute()
        onWide_layout_button: player.wide_layout_button()
        onMini_player_button: player.mini_player_button()
        onNext_video: player.next_video()
        onSpeed_step: delta => player.select_speed(player.speed_index + delta)
        onCinema_toggle: player.cinema_toggle()
        onCinema_leave: player.cinema_leave()
        onShow_controls: player.show_controls()
    }

    Rectangle {
        width: player.width
        height: player.height
        color: "#000000"
        VideoSurface {
            id: surface
            objectName: "video_surface"
            width: player.width
            height: player.height
        }
    }

    LazyPart {
        id: pointer_host
        wanted: player.visible
        width: player.width
        height: player.height
        part: PlayerPointerArea {
            width: player.width
            height: player.height
            cinema: player.cinema
            mini_player: player.mini_player
            loading: player.loading
            settings_open: player.settings_open
            controls_visible: player.controls_visible
            click_interval: player.click_interval

            onInput_trace: text => player.input_trace(text)
            onTouched: {
                key_map.forceActiveFocus()
                player.show_controls()
            }
            onMini_player_button: player.mini_player_button()
            onSettings_close: player.settings_open = false
            onPause_toggle: player.pause_toggle()
            onCinema_toggle: player.cinema_toggle()
        }
    }

    LazyPart {
        id: overlays_host
        wanted: player.visible
        width: player.width
        height: player.height
        part: PlayerOverlays {
            objectName: "player_overlays"
            player_width: player.width
            player_height: player.height
            mini_player: player.mini_player
            loading: player.loading
            buffering: player.buffering
            replay_offered: player.replay_offered
            playing: player.started && player.playing
            position: player.position
            duration: player.duration
            buttons_shown: player.mini_buttons_shown

            onPause_toggle: player.pause_toggle()
            onMini_player_button: player.mini_player_button()
            onStop_requested: player.stop_requested()
        }
    }

    LazyPart {
        id: controls_host
        wanted: player.visible
        width: player.width
        height: player.height
        part: PlayerControlsLayer {
            objectName: "player_controls_layer"
            player_width: player.width
            player_height: player.height
            controls_shown: player.controls_shown
            popup_shown: player.settings_open && !player.mini_player
            title: player.title
            position: player.position
            duration: player.duration
            started: player.started
            playing: player.playing
            loading: player.loading
            live: player.live
            live_window_available: player.live_window_available
            live_window_position: player.live_window_position
            live_window_length: player.live_window_length
            volume: player.volume
            muted: player.muted
            autoplay: player.autoplay
            cinema: player.cinema
            mini_player: player.mini_player
            wide_layout: player.wide_layout
            suggestions_available: player.suggestions_available
            settings_open: player.settings_open
            quality_labels: player.quality_labels
            selected_quality: player.selected_quality
            render_size_text: player.render_size_text
            speed: player.speed
            settings_page: player.settings_page

            onInteracted: player.show_controls()
            onControls_hover: hovered => player.controls_hovered = hovered
            onPause_toggle: player.pause_toggle()
            onSeek_requested: seconds => player.seek_requested(seconds)
            onBack_to_live: player.back_to_live()
            onVolume_set: value => player.volume_set(value)
            onMute_changed: value => player.mute_changed(value)
            onAutoplay_toggled: value => player.autoplay_toggled(value)
            onNext_video: player.next_video()
            onSettings_toggled: player.settings_open = !player.settings_open
            onMini_player_button: player.mini_player_button()
            onWide_layout_button: player.wide_layout_button()
            onCinema_toggle: player.cinema ? player.cinema_leave() : player.cinema_toggle()
            onPage_requested: page => player.settings_page = page
            onQuality_chosen: label => player.quality_chosen(label)
            onSpeed_chosen: factor => {
                const index = player.speed_values.indexOf(factor)
                if (index >= 0)
                    player.select_speed(index)
            }
            onSettings_closed: player.settings_open = false
        }
    }

    // The keyboard brought the focus to the surface: a mint ring inside its edge, over the picture and its parts.
    Rectangle {
        objectName: "player_focus_ring"
        visible: key_map.keyboard_focus
        width: player.width
        height: player.height
        color: "transparent"
        border.color: "#55DEC5"
        border.width: 2
    }
}
