// The toolkit's popup form of the search field's edit menu: one entry per title; `chosen` gives its index.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic

Menu {
    id: menu

    required property var titles
    signal chosen(int index)

    objectName: "search_edit_popup"
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Repeater {
        model: menu.titles
        delegate: MenuItem {
            required property string modelData
            required property int index
            text: modelData
            onTriggered: menu.chosen(index)
        }
    }
}
