// A card of the settings page: a 28-px title 16 px below the top, the body 52 px below the top, 20 px in from
// both sides, and 12 px under the body.
pragma ComponentBehavior: Bound
import QtQuick

Rectangle {
    id: card

    required property string title
    required property real body_height
    default property alias content: body.data
    readonly property real body_width: width - 40

    height: 52 + body_height + 12
    radius: 12
    color: "#171A20"

    Text {
        objectName: "card_title"
        x: 20
        y: 16
        width: card.body_width
        height: 28
        text: card.title
        textFormat: Text.PlainText
        font.pixelSize: 17
        font.weight: 600
        color: "#F3F5F7"
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Item {
        id: body
        objectName: "card_body"
        x: 20
        y: 52
        width: card.body_width
        height: card.body_height
    }
}
