pragma ComponentBehavior: Bound
// A button of the controls bar: the round icon button, which Tab from the player reaches in the bar's order.
// Return, Enter and Space activate it while it has the keyboard focus, and a mint ring shows that focus; the
// other keys go on to the player. A click leaves the focus where it was, so the player keeps its keys.
import QtQuick
import Brisquelle

IconButton {
    id: button

    activeFocusOnTab: enabled
    border.color: "#55DEC5"
    border.width: activeFocus ? 2 : 0

    Keys.onPressed: event => {
        const activates = event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space
        if (activates && button.enabled) {
            if (!event.isAutoRepeat)
                button.clicked()
            event.accepted = true
        } else {
            event.accepted = false
        }
    }
}
