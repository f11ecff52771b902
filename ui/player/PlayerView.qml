// The one player surface of the window: the video picture, the key scope of the player's shortcuts, the
// pointer rules (click timer, double click, hover), the controls' visibility with their auto-hide, the
// mini-player's buttons and the conditional overlays, shades, controls bar and settings popup. Tab from the key
// scope reaches the controls bar's buttons; the keys they let through are the player's, and Escape gives the
// focus back to the key scope. Every action leaves through a signal; the host turns them into window
// callbacks. `video_x`/`video_y` give the video area's place in window coordinates.
import QtQuick
import Brisquelle
import Brisquelle.Core

FocusScope {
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
    property bool autoplay: true

    // Timing, in milliseconds; tests shorten them.
    property int click_interval: 240
    property int auto_hide_interval: 3000

    // The surface's own state.
    property bool controls_visible: false
    property bool controls_auto_hide: false
    property bool click_timer_running: false
    property bool controls_hovered: false
    property bool settings_open: false
    // The settings popup's page (0 the menu, 1 the qualities, 2 the speeds): the player's, so that it outlives
    // the popup, which the mini-player drops and brings back. Closing the popup returns it to the menu.
    property int settings_page: 0
    property int speed_index: 3
    // An Escape pressed on the controls bar gave the focus back to the key scope: its release and repeats there
    // do nothing more.
    property bool escape_to_key_scope: false
    readonly property var speed_values: [0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0]
    readonly property real speed: speed_values[speed_index]

    readonly property bool paused: started && !playing && !loading && !buffering
    readonly property bool replay_offered: !started && !loading && title !== ""
    readonly property bool controls_shown: !mini_player
        && (controls_visible || settings_open || (paused && !cinema))
    // The pointer is over the surface or anything on it (the mini-player's buttons included).
    readonly property bool pointer_inside: surface_hover.hovered
    // A button of the controls bar has the keyboard focus: the controls stay up.
    readonly property bool controls_focused: (controls_bar.item as Item)?.activeFocus ?? false
    readonly property bool mini_buttons_shown: mini_player && pointer_inside

    readonly property real video_x: x
    readonly property real video_y: y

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

    // Shows the controls and gives them another full auto-hide interval.
    function show_controls() {
        controls_visible = true
        controls_auto_hide = true
        auto_hide_timer.restart()
    }
    // A relative seek: within the live window on a live stream, else within the clip; nothing while there is
    // nothing to seek in.
    function seek_by(delta: real) {
        if (!started)
            return
        if (live) {
            if (!live_window_available)
                return
            seek_requested(Math.max(Math.min(live_window_position + delta, live_window_length), 0))
        } else {
            if (!(duration > 0))
                return
            seek_requested(Math.max(Math.min(position + delta, duration), 0))
        }
        show_controls()
    }
    // A digit key: the share digit / 10 of the live window or of the clip. Answers whether it sought.
    function seek_to_tenth(digit: int): bool {
        if (!started)
            return false
        if (live) {
            if (!live_window_available)
                return false
            seek_requested(live_window_length * digit / 10)
        } else {
            if (!(duration > 0))
                return false
            seek_requested(duration * digit / 10)
        }
        show_controls()
        return true
    }
    function change_volume(delta: real) {
        volume_changed(Math.min(Math.max(volume + delta, 0), 100))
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

    // The ordinary shortcuts; answers whether the key was consumed.
    function handle_key(event: KeyEvent): bool {
        input_trace("player.key")
        const text = event.text
        if (text === "\u001b") {
            hide_requested()
            return true
        }
        if (text === " " || text === "k" || text === "K") {
            if (loading)
                return false
            pause_toggle()
            show_controls()
            return true
        }
        switch (event.key) {
        case Qt.Key_Left: seek_by(-5); return true
        case Qt.Key_Right: seek_by(5); return true
        case Qt.Key_Up: change_volume(5); return true
        case Qt.Key_Down: change_volume(-5); return true
        }
        switch (text) {
        case "j": case "J": seek_by(-10); return true
        case "l": case "L": seek_by(10); return true
        case "m": case "M": toggle_mute(); return true
        case "t": case "T": wide_layout_button(); return true
        case "i": case "I": mini_player_button(); return true
        case "n": case "N":
            if (suggestions_available)
                next_video()
            return true
        case "<": select_speed(speed_index - 1); return true
        case ">": select_speed(speed_index + 1); return true
        }
        if (text.length === 1 && text >= "0" && text <= "9")
            return seek_to_tenth(Number(text))
        return false
    }

    // The keys of the key scope. F, and Escape in cinema mode, act on release, once per press however long the
    // key is held; the others are the ordinary shortcuts.
    function key_pressed(event: KeyEvent) {
        if (event.key === Qt.Key_Escape && escape_to_key_scope)
            event.accepted = true
        else if (event.text === "f" || event.text === "F" || (event.text === "\u001b" && cinema))
            event.accepted = true
        else
            event.accepted = handle_key(event)
    }
    function key_released(event: KeyEvent) {
        if (event.key === Qt.Key_Escape && escape_to_key_scope) {
            if (!event.isAutoRepeat)
                escape_to_key_scope = false
            event.accepted = true
        } else if (event.text === "f" || event.text === "F") {
            if (!event.isAutoRepeat)
                cinema_toggle()
            event.accepted = true
        } else if (event.text === "\u001b" && cinema) {
            if (!event.isAutoRepeat)
                cinema_leave()
            event.accepted = true
        } else {
            event.accepted = false
        }
    }
    // The keys that a button of the controls bar lets through (Tab and Backtab move the focus on).
    function controls_key_pressed(event: KeyEvent) {
        if (key_scope.activeFocus || event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
            event.accepted = false
        } else if (event.key === Qt.Key_Escape) {
            escape_to_key_scope = true
            key_scope.forceActiveFocus()
            event.accepted = true
        } else {
            key_pressed(event)
        }
    }

    Keys.onPressed: event => player.controls_key_pressed(event)
    Keys.onReleased: event => {
        if (key_scope.activeFocus)
            event.accepted = false
        else
            player.key_released(event)
    }

    onSettings_openChanged: {
        if (!settings_open)
            settings_page = 0
    }
    onControls_visibleChanged: {
        if (!controls_visible)
            controls_hovered = false
        fullscreen_toggled(cinema ? controls_visible : true)
    }
    onCinemaChanged: {
        controls_visible = false
        settings_open = false
        controls_auto_hide = false
        fullscreen_toggled(!cinema)
    }

    // Every part fits inside a player at least 96 high (the shades' height). The software renderer leaves stale
    // pixels behind a clip that moves with the player, so only a smaller player clips its parts.
    clip: height < 96

    Timer {
        id: click_timer
        interval: player.click_interval
        running: player.click_timer_running
        repeat: true
        onTriggered: {
            player.click_timer_running = false
            if (player.settings_open)
                player.settings_open = false
            else if (!player.loading)
                player.pause_toggle()
        }
    }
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
            // The focus comes back from the controls, never from outside the player (the header's search box).
            if (player.activeFocus)
                key_scope.forceActiveFocus()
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

    // The player's key scope. Tab shows the controls before the focus moves on to their first button.
    Item {
        id: key_scope
        objectName: "player_key_scope"
        width: player.width
        height: player.height
        focus: true
        activeFocusOnTab: true
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                player.show_controls()
                event.accepted = false
            } else {
                player.key_pressed(event)
            }
        }
        Keys.onReleased: event => player.key_released(event)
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
            texture: player.texture
            frame: player.frame
        }
    }

    MouseArea {
        id: pointer_area
        objectName: "player_pointer_area"
        width: player.width
        height: player.height
        cursorShape: player.cinema && !player.controls_visible ? Qt.BlankCursor : Qt.ArrowCursor
        onClicked: {
            player.input_trace("player.pointer")
            key_scope.forceActiveFocus()
            player.show_controls()
            if (player.mini_player)
                player.mini_player_button()
            else
                player.click_timer_running = true
        }
        // The toolkit reports the pair's first click as a click and the second press as the double click: the
        // pending single click is dropped.
        onDoubleClicked: {
            player.input_trace("player.pointer")
            key_scope.forceActiveFocus()
            player.show_controls()
            player.click_timer_running = false
            if (!player.mini_player)
                player.cinema_toggle()
        }
    }

    Loader {
        objectName: "player_spinner"
        active: player.loading || player.buffering
        sourceComponent: PlayerBufferingSpinner {
            player_width: player.width
            player_height: player.height
            mini_player: player.mini_player
        }
    }
    Loader {
        objectName: "replay_overlay"
        active: player.replay_offered
        sourceComponent: ReplayOverlay {
            player_width: player.width
            player_height: player.height
            onReplay: player.pause_toggle()
        }
    }
    Loader {
        objectName: "mini_player_progress"
        active: player.mini_player
        sourceComponent: MiniPlayerProgress {
            player_width: player.width
            player_height: player.height
            position: player.position
            duration: player.duration
        }
    }
    Loader {
        objectName: "mini_player_shade"
        active: player.mini_buttons_shown
        sourceComponent: MiniPlayerHoverShade {
            player_width: player.width
            player_height: player.height
        }
    }

    IconButton {
        objectName: "mini_expand_button"
        visible: player.mini_buttons_shown
        x: 6
        y: 6
        width: 36
        height: 36
        icon_size: 20
        icon: Icons.stroke(2, "M4 10V4h6M20 14v6h-6M4 4l7 7M20 20l-7-7")
        accessible_label: "Agrandir le lecteur"
        onClicked: player.mini_player_button()
    }
    IconButton {
        objectName: "mini_close_button"
        visible: player.mini_buttons_shown
        x: player.width - 42
        y: 6
        width: 36
        height: 36
        icon_size: 20
        icon: Icons.stroke(2, "M6 6l12 12M18 6L6 18")
        accessible_label: "Fermer le lecteur"
        onClicked: player.stop_requested()
    }
    IconButton {
        readonly property bool playing_now: player.started && player.playing
        objectName: "mini_play_button"
        visible: player.mini_buttons_shown && !player.loading
        x: (player.width - 56) / 2
        y: (player.height - 56) / 2
        width: 56
        height: 56
        icon_size: 36
        icon: "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path fill=\"#fff\" d=\""
            + (playing_now ? "M6.500 4h4v16h-4zM13.500 4h4v16h-4z"
                : "M7.500 4.700v14.600a.8.8 0 0 0 1.200.7l11.800-7.300a.8.8 0 0 0 0-1.400L8.700 4a.8.8 0 0 0-1.200.7z")
            + "\"/></svg>"
        accessible_label: playing_now ? "Pause" : "Lecture"
        onClicked: player.pause_toggle()
    }

    Loader {
        objectName: "player_title_shade"
        active: player.controls_shown && player.cinema
        sourceComponent: PlayerTitleShade {
            player_width: player.width
            title: player.title
        }
    }
    Loader {
        objectName: "player_bottom_shade"
        active: player.controls_shown
        sourceComponent: PlayerBottomShade {
            player_width: player.width
            player_height: player.height
        }
    }
    Loader {
        id: controls_bar
        objectName: "player_controls_bar"
        active: player.controls_shown
        y: player.height - height
        sourceComponent: PlayerControlsBar {
            player_width: player.width
            player_height: player.height
            position: player.position
            duration: player.duration
            playing: player.started && player.playing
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
            started: player.started
            loading: player.loading

            onInteracted: player.show_controls()
            onPause_toggle: {
                player.show_controls()
                player.pause_toggle()
            }
            onSeek_requested: seconds => {
                player.show_controls()
                player.seek_requested(seconds)
            }
            onBack_to_live: {
                player.show_controls()
                player.back_to_live()
            }
            onVolume_changed: value => {
                player.show_controls()
                player.volume_changed(value)
            }
            onMute_changed: value => {
                player.show_controls()
                player.mute_changed(value)
            }
            onAutoplay_toggled: value => {
                player.show_controls()
                player.autoplay_toggled(value)
            }
            onNext_video: {
                player.show_controls()
                player.next_video()
            }
            onSettings_toggled: {
                player.show_controls()
                player.settings_open = !player.settings_open
            }
            onMini_player_button: player.mini_player_button()
            onWide_layout_button: player.wide_layout_button()
            onCinema_toggle: {
                player.show_controls()
                if (player.cinema)
                    player.cinema_leave()
                else
                    player.cinema_toggle()
            }

            // The bar holds the controls up while the pointer rests on it.
            HoverHandler {
                onHoveredChanged: {
                    player.controls_hovered = hovered
                    if (hovered)
                        player.show_controls()
                }
            }
        }
    }
    Loader {
        objectName: "player_settings_popup"
        active: player.settings_open && !player.mini_player
        sourceComponent: PlayerSettingsPopup {
            player_width: player.width
            player_height: player.height
            quality_labels: player.quality_labels
            selected_quality: player.selected_quality
            render_size_text: player.render_size_text
            speed: player.speed
            page: player.settings_page

            onPage_requested: page => player.settings_page = page
            onQuality_chosen: label => {
                player.show_controls()
                player.quality_chosen(label)
            }
            onSpeed_chosen: factor => {
                const index = player.speed_values.indexOf(factor)
                if (index >= 0)
                    player.select_speed(index)
            }
            onClosed: player.settings_open = false

            HoverHandler {
                onHoveredChanged: player.controls_hovered = hovered
            }
        }
    }
}
