// One row of the list page: a list item at its pitch, drawn and reachable only near the viewport.
import QtQuick
import Brisquelle

VideoListItem {
    required property int index
    required property var model
    required property var list_page  // the owning VideoListPage (its type would make the files depend on each other)

    objectName: "list_row"
    y: index * list_page.row_pitch
    width: list_page.column_width
    height: list_page.thumbnail_width * 9 / 16
    thumbnail_width: list_page.thumbnail_width
    compact: list_page.thumbnail_width < 240
    item: model
    visible: index >= list_page.first_visible_index - 2 && index < list_page.end_visible_index + 2
}
