// One video as a horizontal row: thumbnail on the left, title and secondary lines right of it, a more button at
// the top right. The normal form adds the channel avatar and, from a 150-px thumbnail height, the description;
// the compact form packs title, channel and views into a small thumbnail's height. Its host sets the roles of
// the video.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

FocusScope {
    id: row

    required property string title
    required property string channel
    required property string views
    required property string details
    required property string initial
    required property color avatarColor
    required property bool hasLogo
    required property var logo  // QImage, null without a logo
    required property var thumbnail  // QImage
    required property real progress
    required property bool live
    required property string duration
    required property bool favorite
    property bool compact: false
    property real thumbnail_width: 0
    property bool disabled: false
    signal clicked()
    signal channel_clicked()
    signal favorite_clicked()
    signal more(point at)

    readonly property real thumbnail_height: thumbnail_width * 9 / 16
    readonly property real text_x: thumbnail_width + (compact ? 8 : 16)
    readonly property real text_width: Math.max(width - text_x - 32, 1)
    // Set while the pointer is anywhere over the row, its avatar, heart and more button included.
    readonly property bool hovered: hover.hovered

    // Enter, Return and Space by key code; a held key activates once.
    function activate_by_key(event: KeyEvent) {
        if (row.disabled || (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter && event.key !== Qt.Key_Space)) {
            event.accepted = false
            return
        }
        event.accepted = true
        if (!event.isAutoRepeat) row.clicked()
    }

    activeFocusOnTab: true
    Keys.onPressed: event => row.activate_by_key(event)
    Accessible.role: Accessible.Button
    Accessible.name: row.title + " — " + row.channel
    Accessible.onPressAction: if (!row.disabled) row.clicked()

    HoverHandler {
        id: hover
        enabled: !row.disabled
    }
    MouseArea {
        anchors.fill: parent
        enabled: !row.disabled
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            row.forceActiveFocus()
            row.clicked()
        }
    }
    VideoThumbnail {
        objectName: "row_thumbnail"
        width: row.thumbnail_width
        height: row.thumbnail_height
        thumbnail: row.thumbnail
        progress: row.progress
        live: row.live
        duration: row.duration
        favorite: row.favorite
        highlighted: row.hovered || row.activeFocus
        show_favorite: !row.compact && (row.hovered || row.favorite)
        onFavorite_clicked: row.favorite_clicked()
    }
    Text {
        objectName: "row_title"
        x: row.text_x
        width: row.text_width
        height: row.compact ? 40 : 50
        text: row.title
        textFormat: Text.PlainText
        font.pixelSize: row.compact ? 14 : 18
        font.weight: row.compact ? 600 : 400
        color: "#F3F5F7"
        wrapMode: Text.WordWrap
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: row.title
    }
    Repeater {
        model: row.compact ? 1 : 0
        VideoListItemCompactLines {
            text_x: row.text_x
            text_width: row.text_width
            channel: row.channel
            views: row.views
        }
    }
    Repeater {
        model: !row.compact ? 1 : 0
        VideoListItemLines {
            text_x: row.text_x
            text_width: row.text_width
            thumbnail_height: row.thumbnail_height
            channel: row.channel
            views: row.views
            details: row.details
            initial: row.initial
            avatarColor: row.avatarColor
            hasLogo: row.hasLogo
            logo: row.logo
            onChannel_clicked: row.channel_clicked()
        }
    }
    IconButton {
        objectName: "row_more"
        x: row.width - 32
        y: -2
        width: 32
        height: 32
        icon: Icons.more_dots
        icon_size: 20
        accessible_label: "Actions pour " + row.title
        onClicked: {
            const corner = mapToItem(null, 0, 0)
            row.more(Qt.point(corner.x, corner.y + 32))
        }
    }
}
