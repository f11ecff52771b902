// The subscriptions page's host slot: followed channels, live and latest videos with their flags, and its
// callbacks; list kinds are the page's own (4 latest, 5 live).
import QtQuick
import Brisquelle.Core

Item {
    property ChannelItemModel channels
    property bool follow_busy: false
    property VideoItemModel live_videos
    property bool live_check_busy: false
    property string live_status_text: ""
    property ResumeItemModel latest_videos
    property bool refresh_busy: false
    property string refresh_status_text: ""
    property real first_visible_row: 0
    property real visible_row_end: 0

    signal mark_all_seen()
    signal follow_submitted(string address)
    signal item_channel_clicked(int list_kind, int index)
    signal item_favorite_clicked(int list_kind, int index)
    signal item_more(int list_kind, int index, point at)
    signal live_item_clicked(int index)
    signal latest_item_clicked(int index)
    signal refresh()
    signal unsubscribe(string channel_id)
    signal view_videos(string channel_id)
}
