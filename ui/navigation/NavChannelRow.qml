// One followed channel in the navigation list: its round avatar and its name (plain text); a click passes the
// channel id on. Not reachable by Tab.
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
    signal activated(string channel_id)

    height: 40
    radius: 10
    color: touch.containsMouse ? "#21252D" : "transparent"
    Accessible.role: Accessible.Button
    Accessible.name: name

    Avatar {
        x: 12
        y: 8
        width: 24
        height: 24
        color: row.avatarColor
        initial: row.initial
        logo: row.logo
        has_logo: row.hasLogo
    }
    Text {
        objectName: "channel_name"
        x: 52
        width: row.width - 60
        height: 40
        text: row.name
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: "#F3F5F7"
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: row.name
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.activated(row.channelId)
    }
}
