// The normal row's lines under its title: views, the channel avatar and name, and the description once the
// thumbnail is at least 150 high.
import QtQuick
import Brisquelle

Item {
    id: lines

    required property Item row
    readonly property var item: row.item

    SecondaryLine {
        objectName: "row_views"
        x: lines.row.text_x
        y: 52
        width: lines.row.text_width
        text: lines.row.text_of("views")
    }
    Avatar {
        objectName: "row_avatar"
        x: lines.row.text_x
        y: 80
        width: 24
        height: 24
        color: lines.item ? lines.item.avatarColour : "#21252D"
        initial: lines.row.text_of("initial")
        has_logo: lines.item ? Boolean(lines.item.hasLogo) : false
        logo: lines.item ? lines.item.logo : undefined

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: lines.row.channel_clicked()
        }
    }
    SecondaryLine {
        objectName: "row_channel"
        x: lines.row.text_x + 32
        y: 80
        width: Math.max(lines.row.text_width - 32, 1)
        height: 24
        verticalAlignment: Text.AlignVCenter
        text: lines.row.channel
    }
    Loader {
        active: lines.row.thumbnail_height >= 150
        sourceComponent: SecondaryLine {
            objectName: "row_description"
            x: lines.row.text_x
            y: 116
            width: lines.row.text_width
            height: Math.min(lines.row.thumbnail_height - 118, 36)
            wrapMode: Text.WordWrap
            text: lines.row.text_of("details")
        }
    }
}
