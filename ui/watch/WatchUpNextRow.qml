// One up-next row: the compact list item, 94 high at the list's 102-px pitch, its thumbnail at most 168 wide.
// It passes on its own model index; the window resolves the video through the up-next list.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

VideoListItem {
    id: row

    required property int index
    required property var model

    signal activated()
    signal channel_requested()
    signal favorite_requested()
    signal menu_requested(point at)

    objectName: "up_next_row"
    height: 94
    compact: true
    thumbnail_width: Math.min(width * 0.44, 168)
    item: model
    onClicked: row.activated()
    onChannel_clicked: row.channel_requested()
    onFavorite_clicked: row.favorite_requested()
    onMore: at => row.menu_requested(at)
}
