pragma ComponentBehavior: Bound
// The player's key scope and its key map. F, and Escape in cinema mode, act on release, once per press however
// long the key is held; every other shortcut acts on its press through `ordinary`. Tab shows the controls
// before the focus moves on to their first button. The player hands on the keys that a button of the controls
// bar lets through (`controls_key_pressed`, `controls_key_released`); Escape there gives the focus back to the
// scope. Keys are matched by code. Every action leaves through a signal; seeks and speeds go as steps that the
// player clamps. `keyboard_focus` tells the player's focus ring that the keyboard brought the focus here.
import QtQuick
import Brisquelle

KeyFocusItem {
    id: scope
    objectName: "player_key_scope"
    focus: true
    activeFocusOnTab: true

    required property bool loading
    required property bool cinema
    required property bool suggestions_available
    // A file is playing: a digit key seeks in it (at once, or once its length is known) and is consumed only then.
    required property bool digits_seek

    // An Escape pressed on the controls bar gave the focus back to the scope: its release and repeats here do
    // nothing more.
    property bool escape_to_key_scope: false

    signal input_trace(string text)
    signal hide_requested()
    signal pause_toggle()
    signal seek_by(real seconds)
    signal seek_to_tenth(int digit)
    signal volume_by(real delta)
    signal mute_toggle()
    signal wide_layout_button()
    signal mini_player_button()
    signal next_video()
    signal speed_step(int delta)
    signal cinema_toggle()
    signal cinema_leave()
    // A key acted on playback or Tab moved into the controls: they show.
    signal show_controls()

    // With Control held, a letter or Space is a control character and no shortcut.
    function shortcut_key(event: KeyEvent): int {
        const letter = (event.key >= Qt.Key_A && event.key <= Qt.Key_Z) || event.key === Qt.Key_Space
        return letter && (event.modifiers & Qt.ControlModifier) ? Qt.Key_unknown : event.key
    }
    function acts_on_release(key: int): bool {
        return key === Qt.Key_F || (key === Qt.Key_Escape && cinema)
    }

    // The ordinary shortcuts; answers whether the key was consumed.
    function ordinary(event: KeyEvent): bool {
        input_trace("player.key")
        const key = shortcut_key(event)
        switch (key) {
        case Qt.Key_Escape: hide_requested(); return true
        case Qt.Key_Space:
        case Qt.Key_K:
            if (loading)
                return false
            pause_toggle()
            show_controls()
            return true
        case Qt.Key_Left: seek_by(-5); return true
        case Qt.Key_Right: seek_by(5); return true
        case Qt.Key_J: seek_by(-10); return true
        case Qt.Key_L: seek_by(10); return true
        case Qt.Key_Up: volume_by(5); return true
        case Qt.Key_Down: volume_by(-5); return true
        case Qt.Key_M: mute_toggle(); return true
        case Qt.Key_T: wide_layout_button(); return true
        case Qt.Key_I: mini_player_button(); return true
        case Qt.Key_N:
            if (suggestions_available)
                next_video()
            return true
        case Qt.Key_Less: speed_step(-1); return true
        case Qt.Key_Greater: speed_step(1); return true
        }
        if (key >= Qt.Key_0 && key <= Qt.Key_9 && digits_seek) {
            seek_to_tenth(key - Qt.Key_0)
            return true
        }
        return false
    }

    function key_pressed(event: KeyEvent) {
        if (event.key === Qt.Key_Escape && escape_to_key_scope)
            event.accepted = true
        else if (acts_on_release(shortcut_key(event)))
            event.accepted = true
        else
            event.accepted = ordinary(event)
    }
    function key_released(event: KeyEvent) {
        const key = shortcut_key(event)
        if (event.key === Qt.Key_Escape && escape_to_key_scope) {
            if (!event.isAutoRepeat)
                escape_to_key_scope = false
            event.accepted = true
        } else if (key === Qt.Key_F) {
            if (!event.isAutoRepeat)
                cinema_toggle()
            event.accepted = true
        } else if (key === Qt.Key_Escape && cinema) {
            if (!event.isAutoRepeat)
                cinema_leave()
            event.accepted = true
        } else {
            event.accepted = false
        }
    }

    // The keys that a button of the controls bar lets through (Tab and Backtab move the focus on).
    function controls_key_pressed(event: KeyEvent) {
        if (activeFocus || event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
            event.accepted = false
        } else if (event.key === Qt.Key_Escape) {
            escape_to_key_scope = true
            forceActiveFocus(Qt.ShortcutFocusReason)
            event.accepted = true
        } else {
            key_pressed(event)
        }
    }
    function controls_key_released(event: KeyEvent) {
        if (activeFocus)
            event.accepted = false
        else
            key_released(event)
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
            scope.show_controls()
            event.accepted = false
        } else {
            scope.key_pressed(event)
        }
    }
    Keys.onReleased: event => scope.key_released(event)
}
