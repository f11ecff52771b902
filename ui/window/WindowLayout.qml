// The values the main window computes from its size and its state: page flags, the navigation column, the
// page area's budget, the header's search area and the player's box. Every value follows its inputs at once.
pragma ComponentBehavior: Bound
import QtQml
import Brisquelle.Core

QtObject {
    required property MainWindow mainWindow
    required property real window_width
    required property real window_height
    // Where the watch page keeps the player, in the watch page's own coordinates.
    required property real player_slot_x
    required property real player_slot_y
    required property real player_slot_width
    required property real player_slot_height

    readonly property int page: mainWindow.current_page
    readonly property bool home_page_shown: page === Page.Home
    readonly property bool list_page_shown: page === Page.Search || page === Page.History || page === Page.Favorites
    readonly property bool subscriptions_page_shown: page === Page.Subscriptions
    readonly property bool grid_page_shown: !list_page_shown && !subscriptions_page_shown && !home_page_shown
    readonly property bool discover_chips_visible: page === Page.Home || page === Page.Search
    readonly property bool is_library_page: page === Page.History || page === Page.Favorites
        || page === Page.ChannelVideos

    readonly property bool navigation_hidden: mainWindow.player_visible && !mainWindow.settings_open
    readonly property bool mini_player_active: !mainWindow.player_visible && mainWindow.current_video_title !== ""
        && !mainWindow.cinema_mode
    readonly property bool player_shown: mainWindow.cinema_mode || navigation_hidden || mini_player_active

    // A search, the home suggestions, a feed refresh or a stream extraction runs: the shimmer shows.
    readonly property bool background_busy: mainWindow.search_busy || mainWindow.home_suggestions_busy
        || mainWindow.home_refresh_busy || mainWindow.stream_loading

    readonly property real navigation_width: navigation_hidden || window_width < 792 ? 0
        : window_width >= 1312 && mainWindow.navigation_expanded ? 240 : 72
    readonly property real content_width: window_width - navigation_width
    readonly property real side_inset: window_width < 720 ? 12 : 24
    readonly property real page_content_top: (discover_chips_visible ? 56 : 0) + (is_library_page ? 64 : 0)
    readonly property real load_more_row_height: page === Page.Search && mainWindow.search_has_more ? 52
        : page === Page.ChannelVideos
            && (mainWindow.channel_videos_has_more || mainWindow.channel_videos_loading) ? 52 : 0
    readonly property real banner_row_height: mainWindow.subscriptions_status_text !== "" ? 28 : 0
    readonly property real page_content_width: content_width - side_inset
    readonly property real page_content_height: Math.max(0, window_height - 56 - page_content_top
        - load_more_row_height - banner_row_height)

    readonly property real brand_width: window_width < 760 ? 40 : 150
    readonly property real search_field_span: window_width - 64 - brand_width - 124
    readonly property real search_field_width: Math.min(660, Math.max(180, search_field_span))
    readonly property real search_field_x: Math.max(window_width < 760 ? 112 : 222,
        (window_width - search_field_width) / 2)

    readonly property real mini_player_width: Math.min(window_width - 32, 400)
    readonly property real player_x: mainWindow.cinema_mode ? 0
        : mini_player_active ? window_width - mini_player_width - 16 : player_slot_x
    readonly property real player_y: mainWindow.cinema_mode ? 0
        : mini_player_active ? window_height - mini_player_width * 9 / 16 - 76 : player_slot_y + 56
    readonly property real player_width: mainWindow.cinema_mode ? window_width
        : mini_player_active ? mini_player_width : player_slot_width
    readonly property real player_height: mainWindow.cinema_mode ? window_height
        : mini_player_active ? mini_player_width * 9 / 16 : player_slot_height
}
