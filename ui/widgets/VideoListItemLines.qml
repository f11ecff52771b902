// The normal row's lines under its title: views, the channel avatar and name, and the description once the
// thumbnail is at least 150 high. A click on the avatar raises `channel_clicked`.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Item {
    id: lines

    required property real text_x
    required property real text_width
    required property real thumbnail_height
    required property string channel
    required property string views
    required property string details
    required property string initial
    required property color avatarColor
    required property bool hasLogo
    required property var logo  // QImage, null without a logo
    signal channel_clicked()

    SecondaryLine {
        objectName: "row_views"
        x: lines.text_x
        y: 52
        width: lines.text_width
        text: lines.views
    }
    Avatar {
        objectName: "row_avatar"
        x: lines.text_x
        y: 80
        width: 24
        height: 24
        color: lines.avatarColor
        initial: lines.initial
        has_logo: lines.hasLogo
        logo: lines.logo

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: lines.channel_clicked()
        }
    }
    SecondaryLine {
        objectName: "row_channel"
        x: lines.text_x + 32
        y: 80
        width: Math.max(lines.text_width - 32, 1)
        height: 24
        verticalAlignment: Text.AlignVCenter
        text: lines.channel
    }
    Repeater {
        model: lines.thumbnail_height >= 150 ? 1 : 0
        SecondaryLine {
            objectName: "row_description"
            x: lines.text_x
            y: 116
            width: lines.text_width
            height: Math.min(lines.thumbnail_height - 118, 36)
            wrapMode: Text.WordWrap
            text: lines.details
        }
    }
}
