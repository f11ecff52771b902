// The card that follows a new channel: a title, the address field with "S’abonner", and one row per followed
// channel, 64 apart from y 92. The address goes up exactly as typed; Enter does nothing while a follow runs
// (the button is disabled then), and the text stays in the field after a submission.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Brisquelle
import Brisquelle.Core

Rectangle {
    id: panel

    required property ChannelItemModel channels
    required property bool follow_busy
    signal submitted(string address)
    signal view_videos(string channel_id)
    signal unsubscribe(string channel_id)

    radius: 12
    color: "#171A20"

    Text {
        objectName: "follow_title"
        x: 16
        y: 12
        width: panel.width - 32
        height: 20
        text: "Suivre une chaîne"
        textFormat: Text.PlainText
        font.weight: 600
        color: "#F3F5F7"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    TextField {
        id: address_field
        objectName: "address_field"
        x: 16
        y: 40
        width: Math.max(panel.width - 188, 1)
        height: 36
        placeholderText: "Collez le lien d’une chaîne YouTube…"
        selectByMouse: true
        onAccepted: if (!panel.follow_busy) panel.submitted(address_field.text)
        Keys.onMenuPressed: edit_menu.open_at(address_field.x + cursorRectangle.x, address_field.y + height / 2)

        // Right click: the edit menu at the pointer; left presses go on to the field.
        MouseArea {
            objectName: "address_edit_menu_area"
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onPressed: mouse => edit_menu.open_at(address_field.x + mouse.x, address_field.y + mouse.y)
        }
    }
    SearchBoxContextMenu {
        id: edit_menu
        objectName: "address_edit_menu"
        field: address_field
    }
    Button {
        objectName: "follow_button"
        x: panel.width - 164
        y: 40
        width: 148
        height: 36
        primary: true
        enabled: !panel.follow_busy
        text: panel.follow_busy ? "Ajout en cours…" : "S’abonner"
        onClicked: panel.submitted(address_field.text)
    }
    Repeater {
        model: panel.channels
        SubscriptionChannelRow {
            objectName: "channel_row"
            x: 16
            y: 92 + 64 * index
            width: panel.width - 32
            onView_videos: channel_id => panel.view_videos(channel_id)
            onUnsubscribe: channel_id => panel.unsubscribe(channel_id)
        }
    }
}
