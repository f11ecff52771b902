// The player's controls bar: which parts exist in which state, where they stand, what each control raises (and
// that `interacted` comes first, except from the mini-player and wide-layout buttons), seeking and volume by
// pointer, the live indicator, and that no control takes the keyboard focus.
pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import Brisquelle

Item {
    id: stage
    width: 1300
    height: 300

TestCase {
    id: test_case
    name: "PlayerControlsBar"
    when: windowShown

    property var events: []

    function record(event) { events = events.concat([event]) }

    // Stands for the surface's key scope: it must keep the focus through every click on the bar.
    Item {
        id: key_scope
        parent: stage
        focus: true
    }

    Component {
        id: bar_component
        PlayerControlsBar {
            y: 200
            player_width: 1280
            player_height: 264
            position: 30
            duration: 200
            playing: true
            live: false
            live_window_available: false
            live_window_position: 0
            live_window_length: 0
            volume: 70
            muted: false
            autoplay: true
            cinema: false
            mini_player: false
            wide_layout: false
            suggestions_available: true
            settings_open: false
            onPause_toggle: test_case.record("pause_toggle")
            onSeek_requested: seconds => test_case.record("seek " + seconds)
            onBack_to_live: test_case.record("back_to_live")
            onVolume_set: volume => test_case.record("volume " + volume)
            onMute_changed: muted => test_case.record("mute " + muted)
            onAutoplay_toggled: on => test_case.record("autoplay " + on)
            onNext_video: test_case.record("next_video")
            onSettings_toggled: test_case.record("settings_toggled")
            onMini_player_button: test_case.record("mini_player_button")
            onWide_layout_button: test_case.record("wide_layout_button")
            onCinema_toggle: test_case.record("cinema_toggle")
            onInteracted: test_case.record("interacted")
        }
    }

    function make(props) {
        const bar = createTemporaryObject(bar_component, stage, props)
        // Park the pointer away from the bar, then start a fresh record.
        mouseMove(stage, 5, 5)
        key_scope.forceActiveFocus()
        events = []
        return bar
    }
    // The events since the last call, without repeated "interacted".
    function take() {
        const seen = events.filter((event, i) => event !== "interacted" || events[i - 1] !== "interacted")
        events = []
        return seen
    }

    function test_parts_by_state_data() {
        return [
            { tag: "ordinary", props: {}, live: false, time: true, autoplay: true, mini: true },
            { tag: "live", props: { live: true }, live: true, time: false, autoplay: true, mini: true },
            { tag: "619 wide", props: { player_width: 619 }, live: false, time: true, autoplay: false, mini: true },
            { tag: "620 wide", props: { player_width: 620 }, live: false, time: true, autoplay: true, mini: true },
            { tag: "cinema", props: { cinema: true }, live: false, time: true, autoplay: true, mini: false },
        ]
    }
    function test_parts_by_state(data) {
        const bar = make(data.props)
        const w = bar.width
        compare(bar.height, 64)
        compare(w, data.props.player_width ?? 1280)
        compare(findChild(bar, "live_indicator") !== null, data.live)
        compare(findChild(bar, "time_label") !== null, data.time)
        compare(findChild(bar, "autoplay_switch") !== null, data.autoplay)
        compare(findChild(bar, "mini_player_button") !== null, data.mini)
        compare(findChild(bar, "wide_layout_button") !== null, data.mini)
        const places = {
            seek_bar: Qt.rect(12, 0, w - 24, 16),
            play_pause_button: Qt.rect(8, 20, 40, 40),
            next_button: Qt.rect(48, 20, 40, 40),
            mute_button: Qt.rect(88, 20, 40, 40),
            volume_slider: Qt.rect(130, 28, 64, 24),
            autoplay_switch: Qt.rect(w - 212, 30, 36, 20),
            settings_button: Qt.rect(w - 168, 20, 40, 40),
            mini_player_button: Qt.rect(w - 128, 20, 40, 40),
            wide_layout_button: Qt.rect(w - 88, 20, 40, 40),
            full_screen_button: Qt.rect(w - 48, 20, 40, 40),
        }
        for (const name in places) {
            const item = findChild(bar, name)
            if (item === null) continue
            const at = item.mapToItem(bar, 0, 0)
            compare(Qt.rect(at.x, at.y, item.width, item.height), places[name], name)
        }
        compare(findChild(bar, "full_screen_button").accessible_label, data.mini ? "Plein écran" : "Quitter le plein écran")
        if (data.autoplay && data.props.player_width === 620) compare(findChild(bar, "autoplay_switch").mapToItem(bar, 0, 0).x, 408)
    }

    function test_buttons_follow_state() {
        const bar = make({})
        const play = findChild(bar, "play_pause_button")
        compare(play.accessible_label, "Pause")
        bar.playing = false
        compare(play.accessible_label, "Lecture")
        bar.playing = true
        bar.started = false
        compare(play.accessible_label, "Lecture")
        verify(play.enabled)
        bar.loading = true
        verify(!play.enabled)
        const next = findChild(bar, "next_button")
        verify(next.enabled)
        bar.suggestions_available = false
        verify(!next.enabled)
        const wide = findChild(bar, "wide_layout_button")
        compare(wide.accessible_label, "Mode cinéma")
        bar.wide_layout = true
        compare(wide.accessible_label, "Vue par défaut")
    }

    function test_mute_icon_data() {
        return [
            { tag: "silent but not muted", volume: 0, muted: false, icon: "M22 9.600", label: "Couper le son" },
            { tag: "muted", volume: 30, muted: true, icon: "M22 9.600", label: "Réactiver le son" },
            { tag: "just under half", volume: 49.9, muted: false, icon: "8.600z\"", label: "Couper le son" },
            { tag: "half", volume: 50, muted: false, icon: "17.400z", label: "Couper le son" },
        ]
    }
    function test_mute_icon(data) {
        const bar = make({ volume: data.volume, muted: data.muted })
        const mute = findChild(bar, "mute_button")
        verify(mute.icon.indexOf(data.icon) > 0, mute.icon)
        compare(mute.accessible_label, data.label)
    }

    function test_controls_raise_interacted_first_data() {
        return [
            { tag: "play/pause", name: "play_pause_button", props: {}, events: ["interacted", "pause_toggle"] },
            { tag: "next", name: "next_button", props: {}, events: ["interacted", "next_video"] },
            { tag: "mute", name: "mute_button", props: {}, events: ["interacted", "mute true"] },
            { tag: "unmute", name: "mute_button", props: { muted: true, volume: 30 }, events: ["interacted", "mute false"] },
            { tag: "settings", name: "settings_button", props: {}, events: ["interacted", "settings_toggled"] },
            { tag: "full screen", name: "full_screen_button", props: {}, events: ["interacted", "cinema_toggle"] },
            { tag: "leave full screen", name: "full_screen_button", props: { cinema: true }, events: ["interacted", "cinema_toggle"] },
            { tag: "autoplay", name: "autoplay_switch", props: {}, events: ["interacted", "autoplay false"] },
            { tag: "mini-player", name: "mini_player_button", props: {}, events: ["mini_player_button"] },
            { tag: "wide layout", name: "wide_layout_button", props: {}, events: ["wide_layout_button"] },
            { tag: "disabled next", name: "next_button", props: { suggestions_available: false }, events: [] },
            { tag: "play/pause while loading", name: "play_pause_button", props: { loading: true }, events: [] },
        ]
    }
    function test_controls_raise_interacted_first(data) {
        const bar = make(data.props)
        const control = findChild(bar, data.name)
        // Onto the control first: entering the bar is pointer activity of its own.
        mouseMove(control, control.width / 2, control.height / 2)
        wait(20)
        events = []
        mouseClick(control)
        compare(take(), data.events)
        verify(key_scope.activeFocus, "a control took the keyboard focus")
    }

    function test_pointer_activity_on_the_bar() {
        const bar = make({})
        mouseMove(bar, 600, 40)
        compare(take()[0], "interacted")
        mouseMove(bar, 640, 44)
        compare(take(), ["interacted"])
        // A click on an empty place does nothing else and stays on the bar.
        mouseClick(bar, 620, 40)
        verify(take().every(event => event === "interacted"))
        verify(bar.hovered)
        // Over a control the bar stays hovered.
        const settings = findChild(bar, "settings_button")
        mouseMove(settings, 20, 20)
        verify(bar.hovered)
        mouseMove(stage, 600, 10)
        tryVerify(() => !bar.hovered, 20000)
    }

    function test_autoplay_switch_follows_the_owner() {
        const bar = make({ autoplay: true })
        const switch_ = findChild(bar, "autoplay_switch")
        mouseClick(switch_)
        compare(take(), ["interacted", "autoplay false"])
        // The owner stores the new value; later changes from the owner still show.
        bar.autoplay = false
        verify(!switch_.checked)
        bar.autoplay = true
        verify(switch_.checked)
        bar.autoplay = false
        verify(!switch_.checked)
        compare(take(), [])
    }

    function test_seek_by_pointer_data() {
        return [
            { tag: "click at a quarter", props: {}, press: 0.25, moves: [], events: ["seek 50"] },
            { tag: "very left", props: {}, press: 0, moves: [], events: ["seek 0"] },
            { tag: "drag past the right end", props: {}, press: 0.5, moves: [0.7, 1.3], events: ["seek 200"] },
            { tag: "drag past the left end", props: {}, press: 0.5, moves: [-0.2], events: ["seek 0"] },
            { tag: "live window", props: { live: true, live_window_available: true, live_window_position: 50,
              live_window_length: 60 }, press: 0.5, moves: [], events: ["seek 30"] },
            // The maximum is at least 1 s.
            { tag: "shorter than a second", props: { duration: 0.5 }, press: 0.75, moves: [], events: ["seek 0.75"] },
        ]
    }
    function test_seek_by_pointer(data) {
        const bar = make(data.props)
        const seek = findChild(bar, "seek_bar")
        const x_at = ratio => ratio * seek.width
        mouseMove(seek, x_at(data.press), 8)
        mousePress(seek, x_at(data.press), 8)
        for (const ratio of data.moves) mouseMove(seek, x_at(ratio), 8, -1, Qt.LeftButton)
        // Nothing is sought before the release.
        compare(take().filter(event => event.startsWith("seek")), [])
        const last = data.moves.length > 0 ? data.moves[data.moves.length - 1] : data.press
        mouseRelease(seek, x_at(last), 8)
        compare(take().filter(event => event !== "interacted"), data.events)
    }

    function test_seek_knob_and_fill() {
        const bar = make({ position: 50, duration: 200 })
        const seek = findChild(bar, "seek_bar")
        const fill = findChild(seek, "seek_fill")
        const track = findChild(seek, "seek_track")
        compare(fill.width, seek.width / 4)
        compare([track.y, track.height], [6.5, 3])
        compare(findChild(seek, "seek_knob"), null)
        mouseMove(seek, seek.width / 2, 8)
        compare([track.y, track.height], [5.5, 5])
        const knob = findChild(seek, "seek_knob")
        verify(knob !== null)
        compare(knob.x, seek.width / 4 - 7)
        compare(knob.y, 1)
        // While pressed the fill and the knob follow the pointer.
        mousePress(seek, seek.width / 2, 8)
        compare(fill.width, seek.width / 2)
        compare(knob.x, seek.width / 2 - 7)
        mouseRelease(seek, seek.width / 2, 8)
        compare(fill.width, seek.width / 4)
    }

    function test_seek_disabled_data() {
        return [
            { tag: "unknown duration", props: { duration: 0 } },
            { tag: "loading", props: { loading: true } },
            { tag: "not started", props: { started: false } },
            { tag: "live without window", props: { live: true, live_window_available: false, live_window_length: 60 } },
        ]
    }
    function test_seek_disabled(data) {
        const bar = make(data.props)
        const seek = findChild(bar, "seek_bar")
        mouseMove(seek, seek.width / 2, 8)
        mouseClick(seek, seek.width / 2, 8)
        compare(findChild(seek, "seek_knob"), null)
        compare(findChild(bar, "seek_preview"), null)
        compare(take().filter(event => event.startsWith("seek")), [])
    }

    function test_seek_preview_data() {
        return [
            { tag: "middle", width: 1280, ratio: 0.5, text: "1:40" },
            { tag: "far left", width: 1280, ratio: 0, text: "0:00", left: 4 },
            { tag: "far right", width: 1280, ratio: 0.999, text: "3:19", right: 1276 },
            { tag: "narrow", width: 30, ratio: 0.5, text: "1:40", left: 4 },
        ]
    }
    function test_seek_preview(data) {
        const bar = make({ player_width: data.width, duration: 200 })
        const seek = findChild(bar, "seek_bar")
        mouseMove(seek, data.ratio * seek.width, 8)
        const preview = findChild(bar, "seek_preview")
        verify(preview !== null)
        compare(preview.time_text, data.text)
        compare([preview.y, preview.height], [-30, 24])
        const label = Array.from(preview.children).find(child => child.text !== undefined)
        compare(preview.width, label.implicitWidth + 14)
        if (data.left !== undefined) compare(preview.x, data.left)
        else if (data.right !== undefined) compare(preview.x + preview.width, data.right)
        else compare(preview.x, 12 + data.ratio * (data.width - 24) - preview.width / 2)
        // A live stream never shows it.
        bar.live = true
        bar.live_window_available = true
        bar.live_window_length = 60
        compare(findChild(bar, "seek_preview"), null)
        compare(findChild(bar, "time_label"), null)
        mouseMove(stage, 5, 5)
    }

    function test_volume_by_pointer_data() {
        return [
            { tag: "middle", press: 32, moves: [], events: ["volume 50"] },
            { tag: "past the right end", press: 32, moves: [100], events: ["volume 50", "volume 100"] },
            { tag: "past the left end", press: 10, moves: [-20], events: ["volume 15.625", "volume 0"] },
        ]
    }
    function test_volume_by_pointer(data) {
        const bar = make({})
        const slider = findChild(bar, "volume_slider")
        mouseMove(slider, data.press, 12)
        events = []
        mousePress(slider, data.press, 12)
        for (const x of data.moves) mouseMove(slider, x, 12, -1, Qt.LeftButton)
        mouseRelease(slider, data.moves.length > 0 ? data.moves[data.moves.length - 1] : data.press, 12)
        const seen = take()
        compare(seen.filter(event => event !== "interacted"), data.events)
        // Each report comes after its "interacted".
        seen.forEach((event, i) => { if (event !== "interacted") compare(seen[i - 1], "interacted") })
    }

    function test_volume_look_data() {
        return [
            { tag: "70", volume: 70, text: "70 %", fill: 44.8, knob: 36.4 },
            { tag: "42.5 rounds up", volume: 42.5, text: "43 %", fill: 27.2, knob: 22.1 },
            { tag: "42.4 rounds down", volume: 42.4, text: "42 %", fill: 27.136, knob: 22.048 },
            { tag: "0", volume: 0, text: "0 %", fill: 0, knob: 0 },
            { tag: "over 100", volume: 130, text: "130 %", fill: 64, knob: 52 },
        ]
    }
    function test_volume_look(data) {
        const bar = make({ volume: data.volume })
        const slider = findChild(bar, "volume_slider")
        compare(slider.value, data.text)
        fuzzyCompare(findChild(slider, "volume_fill").width, data.fill, 1e-9)
        fuzzyCompare(findChild(slider, "volume_knob").x, data.knob, 1e-9)
    }

    function test_live_indicator_data() {
        return [
            { tag: "54.9 of 60 is behind", position: 54.9, available: true, text: "Revenir au direct", dot: "#6F7683" },
            { tag: "55 of 60 is at the edge", position: 55, available: true, text: "EN DIRECT", dot: "#FF4D4D" },
            { tag: "no window", position: 10, available: false, text: "EN DIRECT", dot: "#FF4D4D" },
        ]
    }
    function test_live_indicator(data) {
        const bar = make({ live: true, live_window_available: data.available, live_window_position: data.position,
                           live_window_length: 60 })
        const indicator = findChild(bar, "live_indicator")
        const text = findChild(indicator, "live_text")
        compare(text.text, data.text)
        verify(Qt.colorEqual(findChild(indicator, "live_dot").color, data.dot))
        compare(Qt.rect(indicator.x, indicator.y, indicator.width, indicator.height),
                Qt.rect(206, 28, text.implicitWidth + 32, 24))
        mouseMove(indicator)
        events = []
        mouseClick(indicator)
        compare(take(), data.available ? ["interacted", "back_to_live"] : [])
    }

    function test_live_indicator_ignores_clicks_data() {
        return [
            { tag: "loading", props: { loading: true } },
            { tag: "ended", props: { started: false } },
        ]
    }
    function test_live_indicator_ignores_clicks(data) {
        const props = Object.assign({ live: true, live_window_available: true, live_window_position: 10,
                                      live_window_length: 60 }, data.props)
        const bar = make(props)
        const indicator = findChild(bar, "live_indicator")
        compare(findChild(indicator, "live_text").text, "Revenir au direct")
        mouseClick(indicator)
        compare(take().filter(event => event !== "interacted"), [])
        // Back to an ordinary stream: the time label takes the same place.
        bar.live = false
        compare(findChild(bar, "live_indicator"), null)
        compare(findChild(bar, "time_label").x, 206)
    }
}
}
