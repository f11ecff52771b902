// The grid page's host slot: its inputs and its callbacks towards the window.
import QtQuick
import Brisquelle.Core

Item {
    property VideoItemModel videos
    property bool loading: false
    // Rows on screen, for the core's thumbnail requests.
    property real first_visible_row: 0
    property real visible_row_end: 0

    signal item_clicked(int index)
    signal item_channel_clicked(int index)
    signal item_favorite_clicked(int index)
    signal item_more(int index, point at)
}
