// One row of the list page: a list item as high as its thumbnail, over the roles of its cell.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

VideoViewCell {
    id: cell

    required property real thumbnail_width
    readonly property bool compact: thumbnail_width < 240

    objectName: "list_row"
    height: thumbnail_width * 9 / 16

    VideoListItem {
        objectName: "list_item"
        width: cell.width
        height: cell.height
        focus: true
        // The view takes Tab for its rows.
        activeFocusOnTab: false
        thumbnail_width: cell.thumbnail_width
        compact: cell.compact
        title: cell.title
        channel: cell.channel
        views: cell.views
        details: cell.details
        initial: cell.initial
        avatarColor: cell.avatarColor
        hasLogo: cell.hasLogo
        logo: cell.logo
        thumbnail: cell.thumbnail
        progress: cell.progress
        live: cell.live
        duration: cell.duration
        favorite: cell.favorite
        onClicked: cell.clicked()
        onChannel_clicked: cell.channel_clicked()
        onFavorite_clicked: cell.favorite_clicked()
        onMore: at => cell.more(at)
    }
}
