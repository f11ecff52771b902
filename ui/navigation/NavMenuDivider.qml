// A 17-high divider cell of the navigation list: a 1-px line at y 8.
pragma ComponentBehavior: Bound
import QtQuick

Item {
    height: 17

    Rectangle {
        y: 8
        width: parent.width
        height: 1
        color: "#2C313B"
    }
}
