// The empty state of the list and grid pages: a title and a text centred in a box 16 below the top, at most
// 160 high, with 24 px of padding around the pair.
pragma ComponentBehavior: Bound
import QtQuick

Item {
    id: box

    required property real page_width
    required property real page_height
    required property string title
    required property string text

    objectName: "empty_state"
    y: 16
    width: page_width - 20
    height: Math.min(page_height, 160)

    Column {
        x: 24
        y: 24 + Math.max(0, (box.height - 48 - height) / 2)
        spacing: 8

        Text {
            objectName: "empty_title"
            width: box.page_width - 68
            text: box.title
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.weight: 600
            color: "#F3F5F7"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: box.title
        }
        Text {
            objectName: "empty_text"
            width: box.page_width - 68
            text: box.text
            textFormat: Text.PlainText
            color: "#A6ADB9"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: box.text
        }
    }
}
