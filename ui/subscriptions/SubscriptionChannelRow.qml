// One followed channel in the follow panel: avatar, name (plain text, one line) and the buttons "Voir les
// vidéos" and "Se désabonner". The touch area lies under the rest, so a click on a button reaches only that
// button; a click elsewhere on the row opens the channel's videos like "Voir les vidéos".
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Rectangle {
    id: row

    required property int index
    required property string channelId
    required property string name
    required property string initial
    required property color avatarColor
    required property var logo
    required property bool hasLogo
    signal view_videos(string channel_id)
    signal unsubscribe(string channel_id)

    height: 56
    radius: 8
    color: touch.containsMouse ? "#21252D" : "transparent"

    MouseArea {
        id: touch
        objectName: "channel_touch_area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.view_videos(row.channelId)
    }
    Avatar {
        objectName: "channel_avatar"
        x: 8
        y: 8
        width: 40
        height: 40
        color: row.avatarColor
        initial: row.initial
        logo: row.logo
        has_logo: row.hasLogo
    }
    Text {
        objectName: "channel_name"
        x: 60
        width: Math.max(row.width - 310, 1)
        height: 56
        text: row.name
        textFormat: Text.PlainText
        color: "#F3F5F7"
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: row.name
    }
    Button {
        objectName: "view_videos_button"
        x: row.width - 246
        y: 10
        width: 122
        height: 36
        text: "Voir les vidéos"
        onClicked: row.view_videos(row.channelId)
    }
    Button {
        objectName: "unsubscribe_button"
        x: row.width - 116
        y: 10
        width: 112
        height: 36
        text: "Se désabonner"
        onClicked: row.unsubscribe(row.channelId)
    }
}
