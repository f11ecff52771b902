pragma ComponentBehavior: Bound
// The player's pointer rules over the video: a click shows the controls and, after the click interval that
// leaves room for a double click, closes the settings popup or toggles pause; a double click drops that pending
// click and toggles cinema mode; on the mini-player a click brings the player back at once. The cursor hides
// in cinema mode together with the controls. Every action leaves through a signal.
import QtQuick

MouseArea {
    id: area
    objectName: "player_pointer_area"

    required property bool cinema
    required property bool mini_player
    required property bool loading
    required property bool settings_open
    required property bool controls_visible
    required property int click_interval

    // The click interval counts toward one pending click.
    property bool click_timer_running: false

    signal input_trace(string text)
    // A click or double click: the key scope takes the focus and the controls show.
    signal touched()
    signal mini_player_button()
    signal settings_close()
    signal pause_toggle()
    signal cinema_toggle()

    cursorShape: cinema && !controls_visible ? Qt.BlankCursor : Qt.ArrowCursor
    onClicked: {
        input_trace("player.pointer")
        touched()
        if (mini_player)
            mini_player_button()
        else
            click_timer_running = true
    }
    // The toolkit reports the pair's first click as a click and the second press as the double click: the
    // pending single click is dropped.
    onDoubleClicked: {
        input_trace("player.pointer")
        touched()
        click_timer_running = false
        if (!mini_player)
            cinema_toggle()
    }

    Timer {
        interval: area.click_interval
        running: area.click_timer_running
        repeat: true
        onTriggered: {
            area.click_timer_running = false
            if (area.settings_open)
                area.settings_close()
            else if (!area.loading)
                area.pause_toggle()
        }
    }
}
