// The title and channel of the video playing in the small player, right under it; a click brings the player
// back.
pragma ComponentBehavior: Bound
import QtQuick

Rectangle {
    id: bar

    required property string title
    required property string channel
    required property real player_x
    required property real player_y
    required property real player_width
    required property real player_height
    signal clicked()

    x: player_x
    y: player_y + player_height
    width: player_width
    height: 60
    color: "#171A20"

    Text {
        x: 12
        y: 10
        width: bar.width - 24
        height: 20
        text: bar.title
        textFormat: Text.PlainText
        font.weight: 600
        color: "#F3F5F7"
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: bar.title
    }
    Text {
        x: 12
        y: 31
        width: bar.width - 24
        height: 18
        text: bar.channel
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: "#A6ADB9"
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: bar.channel
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: bar.clicked()
    }
}
