// One row of the video context menu: icon and label; the hover fill takes the menu's rounded shape where the
// row reaches its corners.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Item {
    id: row

    required property string icon
    required property string label
    required property real menu_height
    signal clicked()

    width: 240
    height: 40
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: row.clicked()

    Item {
        objectName: "row_hover"
        visible: touch.containsMouse
        width: row.width
        height: row.height
        clip: true
        Rectangle {
            y: -row.y - row.parent.y
            width: row.width
            height: row.menu_height
            radius: 12
            color: "#2B303A"
        }
    }
    Icon {
        x: 16
        y: 10
        width: 20
        height: 20
        svg: row.icon
    }
    Text {
        objectName: "row_label"
        x: 48
        width: row.width - 56
        height: 40
        text: row.label
        textFormat: Text.PlainText
        color: "#F3F5F7"
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: row.label
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.clicked()
    }
}
