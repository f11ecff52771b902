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
        video: cell
        onClicked: cell.clicked()
        onChannel_clicked: cell.channel_clicked()
        onFavorite_clicked: cell.favorite_clicked()
        onMore: at => cell.more(at)
    }
}
