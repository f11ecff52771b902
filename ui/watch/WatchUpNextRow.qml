// One up-next row: the compact list item, 94 high at the list's 102-px pitch, its thumbnail at most 168 wide,
// over the typed roles of its row, which it hands to the list item. It passes on its own model
// index; the window resolves the video through the up-next list.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Item {
    id: row

    required property int index
    required property string title
    required property string channel
    required property string initial
    required property string duration
    required property string views
    required property string details
    required property var thumbnail  // QImage
    required property var logo  // QImage, null without a logo
    required property bool hasLogo
    required property real progress
    required property color avatarColor
    required property bool favorite
    required property bool live

    signal activated()
    signal channel_requested()
    signal favorite_requested()
    signal menu_requested(point at)

    readonly property real thumbnail_width: Math.min(width * 0.44, 168)

    objectName: "up_next_row"
    height: 94

    VideoListItem {
        width: row.width
        height: row.height
        compact: true
        thumbnail_width: row.thumbnail_width
        title: row.title
        channel: row.channel
        views: row.views
        details: row.details
        initial: row.initial
        avatarColor: row.avatarColor
        hasLogo: row.hasLogo
        logo: row.logo
        thumbnail: row.thumbnail
        progress: row.progress
        live: row.live
        duration: row.duration
        favorite: row.favorite
        onClicked: row.activated()
        onChannel_clicked: row.channel_requested()
        onFavorite_clicked: row.favorite_requested()
        onMore: at => row.menu_requested(at)
    }
}
