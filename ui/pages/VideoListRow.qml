// One row of the list page: a list item at its pitch, drawn and reachable only near the viewport.
import QtQuick
import Brisquelle

VideoListItem {
    required property int index
    required property var model
    required property Item page

    objectName: "list_row"
    y: index * page.row_pitch
    width: page.column_width
    height: page.thumbnail_width * 9 / 16
    thumbnail_width: page.thumbnail_width
    compact: page.thumbnail_width < 240
    item: model
    visible: index >= page.first_visible_index - 2 && index < page.end_visible_index + 2
}
