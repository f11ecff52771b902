// The list page's host slot (search results, history, favourites): its inputs and its callbacks.
import QtQuick
import Brisquelle.Core

Item {
    property VideoItemModel videos
    property bool loading: false
    property string empty_title: ""
    property string empty_text: ""
    property real thumbnail_max_width: 420
    property real first_visible_row: 0
    property real visible_row_end: 0

    signal item_clicked(int index)
    signal item_channel_clicked(int index)
    signal item_favorite_clicked(int index)
    signal item_more(int index, point at)
}
