// The watch page's host slot: the current video's texts and flags, its suggestions, the place it keeps for the
// player, and its callbacks.
import QtQuick
import Brisquelle.Core

Item {
    property string title: ""
    property string channel: ""
    property string followers: ""
    property string views: ""
    property string date: ""
    property var thumbnail
    property bool has_thumbnail: false
    property string channel_initial: ""
    property color channel_color: "transparent"
    property bool favorite: false
    property bool channel_followed: false
    property bool follow_busy: false
    property VideoItemModel suggestions
    property bool suggestions_loading: false
    property bool wide_layout: false
    property bool autoplay: true

    // The player's place in the page's coordinates.
    property real player_slot_x: 0
    property real player_slot_y: 0
    property real player_slot_width: 0
    property real player_slot_height: 0
    property real first_visible_row: 0
    property real visible_row_end: 0

    signal autoplay_toggled(bool on)
    signal copy_link()
    signal favorite_toggled()
    signal channel_videos_requested()
    signal follow_toggled()
    signal suggestion_clicked(int index)
    signal suggestion_channel_clicked(int index)
    signal suggestion_favorite_clicked(int index)
    signal suggestion_more(int index, point at)
}
