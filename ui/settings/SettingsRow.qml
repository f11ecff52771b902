// An on/off line of the settings page: title, one-line explanation and the switch at the right edge. `checked`
// follows its user's value; a flip by the user reports the new value through `toggled` and leaves the switch
// following that value again, so a later change from outside still moves it.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Item {
    id: row

    property string title: ""
    property string description: ""
    property bool checked: false
    signal toggled(bool on)

    height: 44

    Text {
        objectName: "settings_row_title"
        y: 2
        width: row.width - 60
        height: 20
        text: row.title
        textFormat: Text.PlainText
        color: "#F3F5F7"
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        objectName: "settings_row_description"
        y: 22
        width: row.width - 60
        height: 18
        text: row.description
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: "#A6ADB9"
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    ToggleSwitch {
        objectName: "settings_row_switch"
        x: row.width - 36
        y: 12
        checked: row.checked
        accessible_label: row.title
        onToggled: on => row.toggled(on)
    }
}
