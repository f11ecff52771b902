// The search field's French edit menu: the native menu where the window can show one, else the toolkit's popup
// menu (one at a time, reopened at the new point), made the first time it is needed: the toolkit's controls are
// loaded then, not with the window. Every entry acts on the field through the system clipboard.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Item {
    id: edit

    required property TextInput field
    readonly property var titles: ["Couper", "Copier", "Coller", "Tout sélectionner"]
    // The popup menu once made (untyped: its type comes with the toolkit).
    property var popup_menu: null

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
        if (edit.popup_menu === null) {
            edit.popup_menu = Qt.createComponent("SearchBoxPopupMenu.qml").createObject(edit, { titles: edit.titles })
            edit.popup_menu.chosen.connect(index => edit.run(index))
        }
        edit.popup_menu.close()
        edit.popup_menu.popup(edit, x, y)
    }

    NativeContextMenu {
        id: native_menu
        onChosen: index => edit.run(index)
    }
}
