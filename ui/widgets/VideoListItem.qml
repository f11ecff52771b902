// One video as a horizontal row: thumbnail on the left, title and secondary lines right of it, a more button at
// the top right. The normal form adds the channel avatar and, from a 150-px thumbnail height, the description;
// the compact form packs title, channel and views into a small thumbnail's height. Its host sets the roles of
// the video.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

VideoTileItem {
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
    signal clicked()
    signal channel_clicked()
    signal favorite_clicked()
    signal more(point at)

    readonly property real thumbnail_height: thumbnail_width * 9 / 16
    readonly property real text_x: thumbnail_width + (compact ? 8 : 16)
    readonly property real text_width: Math.max(width - text_x - 32, 1)

    Accessible.role: Accessible.Button
    Accessible.name: row.title + " — " + row.channel
    Accessible.onPressAction: if (!row.disabled) row.clicked()

    onKey_activated: row.clicked()
    // A click on the avatar opens the channel.
    onPointer_clicked: at => {
        if (texts.on_disc(row.mapToItem(texts, at))) {
            row.channel_clicked()
        } else if (!row.disabled) {
            row.forceActiveFocus()
            row.clicked()
        }
    }

    VideoThumbnail {
        objectName: "row_thumbnail"
        width: row.thumbnail_width
        height: row.thumbnail_height
        image: row.thumbnail
        progress: row.progress
        live: row.live
        duration: row.duration
        favorite: row.favorite
        highlighted: row.hovered || row.activeFocus
        show_favorite: !row.compact && (row.hovered || row.favorite)
        onFavorite_clicked: row.favorite_clicked()
    }
    // Title, views, channel (right of its avatar in the normal form) and description, drawn in one item.
    VideoRowTexts {
        id: texts
        objectName: "row_texts"
        x: row.text_x
        width: row.text_width
        height: row.thumbnail_height
        compact: row.compact
        title: row.title
        views: row.views
        channel: row.channel
        details: row.details
        disc_color: row.avatarColor
        initial: row.initial
        has_logo: row.hasLogo
        logo: row.logo
        Accessible.role: Accessible.StaticText
        Accessible.name: row.title
        // The channel is in the row's name.
        Accessible.description: texts.details_shown && row.details !== "" ? row.views + ", " + row.details
                                                                          : row.views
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
