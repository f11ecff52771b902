// One tile of the grid page: a video card over the roles of its cell.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

VideoViewCell {
    id: cell

    objectName: "grid_tile"
    height: card.height

    VideoCard {
        id: card
        width: cell.width
        focus: true
        // The view takes Tab for its tiles.
        activeFocusOnTab: false
        title: cell.title
        channel: cell.channel
        views: cell.views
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
