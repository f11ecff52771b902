// One row of the list page: a list item as high as its thumbnail, whose roles are those of its row. The row that
// takes the focus becomes the view's current item.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

VideoListItem {
    id: row

    required property int index

    objectName: "list_row"
    height: row.thumbnail_width * 9 / 16
    compact: row.thumbnail_width < 240
    // The view takes Tab for its rows.
    activeFocusOnTab: false
    onActiveFocusChanged: if (row.activeFocus) GridView.view.currentIndex = row.index
}
