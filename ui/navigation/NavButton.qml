// One navigation entry: a pictogram and a title, stacked (the rail, 74 high) or in a row (the list, 40 high),
// with an optional count badge. Click, Return/Enter/Space while focused (once per press) and the accessibility
// default action each raise `clicked`.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Rectangle {
    id: entry

    property string label: ""
    property string icon: ""
    property string selected_icon: ""
    property bool selected: false
    property bool stacked: false
    property int badge_count: 0
    signal clicked()

    readonly property string picture: selected ? selected_icon : icon
    readonly property color tint: selected ? "#55DEC5" : "#F3F5F7"

    height: stacked ? 74 : 40
    radius: 10
    color: (selected && !stacked) || touch.containsMouse ? "#21252D" : "transparent"
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: entry.clicked()

    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter && event.key !== Qt.Key_Space) {
            event.accepted = false
            return
        }
        event.accepted = true
        if (!event.isAutoRepeat) entry.clicked()
    }

    // One pictogram and one title, placed for the row or the stack.
    Icon {
        objectName: entry.stacked ? "stacked_icon" : "inline_icon"
        x: entry.stacked ? (entry.width - 24) / 2 : 12
        y: entry.stacked ? 16 : 8
        svg: entry.picture
        tint: entry.tint
    }
    Text {
        objectName: entry.stacked ? "stacked_label" : "inline_label"
        x: entry.stacked ? 2 : 52
        y: entry.stacked ? 44 : 0
        width: entry.stacked ? entry.width - 4 : entry.width - (entry.badge_count > 0 ? 92 : 60)
        height: entry.stacked ? 16 : 40
        text: entry.label
        textFormat: Text.PlainText
        font.pixelSize: entry.stacked ? 10 : 14
        font.weight: entry.selected && !entry.stacked ? 600 : 400
        color: "#F3F5F7"
        horizontalAlignment: entry.stacked ? Text.AlignHCenter : Text.AlignLeft
        verticalAlignment: entry.stacked ? Text.AlignTop : Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: entry.label
    }
    // The badge while there is a count.
    Repeater {
        model: entry.badge_count > 0 ? 1 : 0
        NavCountBadge {
            objectName: "badge"
            count: entry.badge_count
            stacked: entry.stacked
            button_width: entry.width
        }
    }

    Rectangle {
        objectName: "focus_ring"
        width: entry.width
        height: entry.height
        radius: 10
        color: "transparent"
        border.color: "#55DEC5"
        border.width: entry.activeFocus ? 1 : 0
    }
    MouseArea {
        id: touch
        width: entry.width
        height: entry.height
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            entry.forceActiveFocus(Qt.MouseFocusReason)
            entry.clicked()
        }
    }
}
