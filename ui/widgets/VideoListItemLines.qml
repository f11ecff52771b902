// The normal row's lines under its title: views, the channel avatar and name, and the description once the
// thumbnail is at least 150 high.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Item {
    id: lines

    required property var list_item  // the owning VideoListItem (its type would make the files depend on each other)
    readonly property var item: list_item.item

    SecondaryLine {
        objectName: "row_views"
        x: lines.list_item.text_x
        y: 52
        width: lines.list_item.text_width
        text: lines.list_item.text_of("views")
    }
    Avatar {
        objectName: "row_avatar"
        x: lines.list_item.text_x
        y: 80
        width: 24
        height: 24
        color: lines.item ? lines.item.avatarColor : "#21252D"
        initial: lines.list_item.text_of("initial")
        has_logo: lines.item ? Boolean(lines.item.hasLogo) : false
        logo: lines.item ? lines.item.logo : undefined

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: lines.list_item.channel_clicked()
        }
    }
    SecondaryLine {
        objectName: "row_channel"
        x: lines.list_item.text_x + 32
        y: 80
        width: Math.max(lines.list_item.text_width - 32, 1)
        height: 24
        verticalAlignment: Text.AlignVCenter
        text: lines.list_item.channel
    }
    Repeater {
        model: lines.list_item.thumbnail_height >= 150 ? 1 : 0
        SecondaryLine {
            objectName: "row_description"
            x: lines.list_item.text_x
            y: 116
            width: lines.list_item.text_width
            height: Math.min(lines.list_item.thumbnail_height - 118, 36)
            wrapMode: Text.WordWrap
            text: lines.list_item.text_of("details")
        }
    }
}
