// The search field's French edit menu: the native menu where the window can show one, else the toolkit's popup
// menu (one at a time, reopened at the new point), made the first time it is needed. Every entry acts on the
// field through the system clipboard.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Brisquelle

Item {
    id: edit

    required property TextInput field
    readonly property var titles: ["Couper", "Copier", "Coller", "Tout sélectionner"]
    property Menu popup_menu: null

    function run(index: int) {
        const input = edit.field
        if (!input) return
        if (index === 0 && input.selectedText !== "") input.cut()
        else if (index === 1 && input.selectedText !== "") input.copy()
        else if (index === 2) input.paste()
        else if (index === 3) input.selectAll()
    }
    // (x, y) in this item's coordinates.
    function open_at(x: real, y: real) {
        if (native_menu.popup(edit, x, y, edit.titles)) return
        if (edit.popup_menu === null) edit.popup_menu = popup_component.createObject(edit) as Menu
        edit.popup_menu.close()
        edit.popup_menu.popup(edit, x, y)
    }

    NativeContextMenu {
        id: native_menu
        onChosen: index => edit.run(index)
    }
    Component {
        id: popup_component
        Menu {
            objectName: "search_edit_popup"
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            Repeater {
                model: edit.titles
                delegate: MenuItem {
                    required property string modelData
                    required property int index
                    text: modelData
                    onTriggered: edit.run(index)
                }
            }
        }
    }
}
