// The navigation column's host slot: the rail or the list of destinations and followed channels.
import QtQuick
import Brisquelle.Core

Item {
    property bool compact: false
    property string current_page: ""
    property bool settings_selected: false
    property bool navigation_hidden: false
    property int subscriptions_badge: 0
    property ChannelItemModel followed_channels

    signal navigate(string title)
    signal open_channel(string channel_id)
}
