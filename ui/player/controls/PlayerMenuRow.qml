// One line of the player's settings popup: a label, and optionally a mint check mark at the left, a grey value
// at the right and a chevron. The host sets its width (248) and y and handles `clicked`; the row takes no
// keyboard focus.
// Not bound: Qt 6.4's Loader refuses to create a component of a file with `pragma ComponentBehavior: Bound`
// ("Cannot instantiate bound component outside its creation context"), so the Loaders' components read this
// file's ids unbound and the linter's unqualified-access check is off around them.
import QtQuick
import Brisquelle

Rectangle {
    id: row

    property string label: ""
    property string menu_value: ""
    property bool checked: false
    property bool has_submenu: false
    // The value never starts left of this x: a longer value is elided instead of leaving the row.
    property real value_left_limit: 0
    signal clicked()

    readonly property real value_right: width - (has_submenu ? 28 : 12)

    height: 36
    radius: 6
    color: touch.containsMouse ? "#1FFFFFFF" : "transparent"

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: row.clicked()

    Loader {
        objectName: "menu_row_check"
        x: 8
        y: 9
        active: row.checked
        sourceComponent: Icon {
            width: 18
            height: 18
            svg: Icons.stroke(2.4, "M5 12.500 9.500 17 19 7.500")
            tint: "#55DEC5"
        }
    }

    Text {
        objectName: "menu_row_label"
        x: 34
        width: row.width - 42
        height: 36
        text: row.label
        textFormat: Text.PlainText
        color: "#FFFFFF"
        font.pixelSize: 13
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: row.label
    }

    // qmllint disable unqualified
    Loader {
        objectName: "menu_row_value"
        active: row.menu_value !== ""
        sourceComponent: Text {
            width: Math.min(implicitWidth, Math.max(row.value_right - Math.max(row.value_left_limit, 0), 0))
            x: row.value_right - width
            height: 36
            text: row.menu_value
            textFormat: Text.PlainText
            color: "#DDDDDD"
            font.pixelSize: 12
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: row.menu_value
        }
    }
    // qmllint enable unqualified

    Loader {
        objectName: "menu_row_chevron"
        x: row.width - 24
        y: 10
        active: row.has_submenu
        sourceComponent: Icon {
            width: 16
            height: 16
            svg: Icons.stroke(2.2, "M9 6l6 6-6 6")
            tint: "#DDDDDD"
        }
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.clicked()
    }
}
