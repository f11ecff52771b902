// One tile of the grid page: a video card whose roles are those of its row. The tile that takes the focus becomes
// the view's current item.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

VideoCard {
    id: tile

    required property int index

    objectName: "grid_tile"
    // The view takes Tab for its tiles.
    activeFocusOnTab: false
    onActiveFocusChanged: if (tile.activeFocus) GridView.view.currentIndex = tile.index
}
