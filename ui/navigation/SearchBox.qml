// The header search box: the query field with its placeholder, the magnifier while focused, the clear button
// while it holds text, and the French edit menu. Enter raises `submitted`; the header runs the search.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Rectangle {
    id: box

    property alias text: field.text
    property real scroll_x: 0
    signal submitted()

    readonly property bool focused: field.activeFocus
    readonly property bool has_text: field.text !== ""
    readonly property real text_left: focused ? 42 : 18
    readonly property real visible_width: Math.max(1, width - text_left - 44)
    readonly property real field_width: Math.max(visible_width - 1, field.implicitWidth)

    // Gives the keyboard focus to the query field.
    function focus_field() { field.forceActiveFocus() }
    function clear_and_focus() {
        field.text = ""
        field.forceActiveFocus()
    }
    // Keeps the text cursor inside the visible part of the field.
    function follow_cursor() {
        const p = field.cursorRectangle.x
        if (scroll_x + p < 0) scroll_x = -p
        else if (scroll_x + p > visible_width - 1) scroll_x = visible_width - p - 1
    }

    height: 40
    radius: 20
    color: "#0E1014"
    border.width: 1
    border.color: focused ? "#55DEC5" : "#2C313B"

    MouseArea {
        anchors.fill: parent
        onClicked: field.forceActiveFocus(Qt.MouseFocusReason)
    }

    Repeater {
        model: box.focused ? 1 : 0
        Icon {
            objectName: "search_box_icon"
            x: 14
            y: 11
            width: 18
            height: 18
            svg: Icons.magnifier
            tint: "#A6ADB9"
        }
    }

    Item {
        objectName: "search_text_area"
        x: box.text_left
        y: 1
        width: box.visible_width
        height: 38
        clip: true

        Text {
            objectName: "search_placeholder"
            width: parent.width
            height: 38
            text: field.text === "" && field.preeditText === "" ? "Rechercher" : ""
            textFormat: Text.PlainText
            font.pixelSize: 15
            color: "#A6ADB9"
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        TextInput {
            id: field
            objectName: "search_field"
            x: Math.min(0, Math.max(box.visible_width - box.field_width - 1, box.scroll_x))
            width: box.field_width
            height: 38
            font.pixelSize: 15
            color: "#F3F5F7"
            selectionColor: "#55DEC5"
            selectedTextColor: "#06231F"
            verticalAlignment: TextInput.AlignVCenter
            selectByMouse: true
            activeFocusOnTab: true
            Accessible.role: Accessible.EditableText
            Accessible.name: "Recherche YouTube"
            Accessible.description: text
            onAccepted: box.submitted()
            onCursorRectangleChanged: box.follow_cursor()
            Keys.onMenuPressed: edit_menu.open_at(cursorRectangle.x + x, height / 2)
        }
        // Right click over the text area: the edit menu at the pointer. Left presses go on to the field.
        MouseArea {
            objectName: "search_edit_menu_area"
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onPressed: mouse => edit_menu.open_at(mouse.x, mouse.y)
        }
        SearchBoxContextMenu {
            id: edit_menu
            objectName: "search_edit_menu"
            field: field
        }
    }

    Rectangle {
        objectName: "search_clear_button"
        x: box.width - 38
        y: 4
        width: 32
        height: 32
        radius: 16
        color: clear_touch.containsMouse && box.has_text ? "#2B303A" : "transparent"
        // Disabled while the field is empty; its accessibility action still gives the field the focus then.
        enabled: box.has_text
        Accessible.role: Accessible.Button
        Accessible.name: "Effacer la recherche"
        Accessible.onPressAction: box.clear_and_focus()

        Repeater {
            model: box.has_text ? 1 : 0
            Icon {
                objectName: "search_box_clear_icon"
                x: 7
                y: 7
                width: 18
                height: 18
                svg: NavIcons.cross
                tint: "#A6ADB9"
            }
        }
        MouseArea {
            id: clear_touch
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: box.clear_and_focus()
        }
    }
}
