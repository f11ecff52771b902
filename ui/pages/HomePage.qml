// The home page's host slot: resume, news and discover lists with their flags, and its callbacks; list kinds
// are the page's own (1 resume, 2 news, 3 discover).
import QtQuick
import Brisquelle.Core

Item {
    property ResumeItemModel resume_items
    property VideoItemModel news_items
    property VideoItemModel discover_items
    property bool discover_enabled: true
    property bool suggestions_busy: false
    property bool has_subscriptions: false
    property bool refresh_busy: false
    property string news_status_text: ""
    property real first_visible_row: 0
    property real visible_row_end: 0

    signal mark_all_seen()
    signal item_channel_clicked(int list_kind, int index)
    signal item_favorite_clicked(int list_kind, int index)
    signal item_more(int list_kind, int index, point at)
    signal discover_requested()
    signal discover_item_clicked(int index)
    signal item_clicked(bool from_news, int index)
    signal refresh()
    signal open_subscriptions()
}
