// The navigation column's content: the compact rail or the expanded list, with the selection computed from the
// page shown. Every choice goes out through `navigate` (a Page) or `open_channel` (channel id).
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle
import Brisquelle.Core

Rectangle {
    id: panel

    property bool compact: false
    property int current_page: Page.Home
    property bool settings_selected: false
    property bool navigation_hidden: false
    property int subscriptions_badge: 0
    property ChannelItemModel followed_channels

    signal navigate(int page)
    signal open_channel(string channel_id)

    // A page entry is selected when it is the page shown, outside the watch and settings pages.
    function page_selected(page: int): bool {
        return !navigation_hidden && !settings_selected && current_page === page
    }
    readonly property bool home_selected: page_selected(Page.Home)
    readonly property bool subscriptions_selected: page_selected(Page.Subscriptions)
    readonly property bool search_selected: page_selected(Page.Search)
    readonly property bool history_selected: page_selected(Page.History)
    readonly property bool favorites_selected: page_selected(Page.Favorites)

    color: "#0E1014"

    Repeater {
        model: panel.compact ? 1 : 0
        NavRail {
            objectName: "nav_rail"
            panel_width: panel.width
            panel_height: panel.height
            selected_pages: [panel.home_selected, panel.subscriptions_selected, panel.search_selected,
                             panel.history_selected, panel.favorites_selected]
            badge: panel.subscriptions_badge
            onNavigate: page => panel.navigate(page)
        }
    }
    Repeater {
        model: !panel.compact ? 1 : 0
        NavMenu {
            objectName: "nav_menu"
            width: panel.width
            height: panel.height
            selected_pages: [panel.home_selected, panel.subscriptions_selected, panel.search_selected,
                             panel.history_selected, panel.favorites_selected]
            settings_selected: panel.settings_selected
            badge: panel.subscriptions_badge
            followed_channels: panel.followed_channels
            onNavigate: page => panel.navigate(page)
            onOpen_channel: channel_id => panel.open_channel(channel_id)
        }
    }
}
