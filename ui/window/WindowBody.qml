// The window under the header: the page area, the watch page in its place while the player is revealed, and
// the navigation column. The watch page is made once a video is opened and kept afterwards.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle
import Brisquelle.Core

Item {
    id: body

    required property MainWindow mainWindow
    required property WindowLayout layout
    readonly property alias page_area: page_area
    readonly property WatchPage watch_page: watch_host.item as WatchPage
    // Where the watch page keeps the player (nothing before the page is made: no player is shown then), and the
    // rows on screen of the shown part.
    readonly property real player_slot_x: watch_page ? watch_page.player_slot_x : 0
    readonly property real player_slot_y: watch_page ? watch_page.player_slot_y : 0
    readonly property real player_slot_width: watch_page ? watch_page.player_slot_width : 0
    readonly property real player_slot_height: watch_page ? watch_page.player_slot_height : 0
    readonly property real first_visible_row: !layout.navigation_hidden ? page_area.first_visible_row
        : watch_page ? watch_page.first_visible_row : 0
    readonly property real visible_row_end: !layout.navigation_hidden ? page_area.visible_row_end
        : watch_page ? watch_page.visible_row_end : 0
    signal video_menu(int list_kind, int index, point at)

    width: layout.window_width
    height: layout.window_height

    PageArea {
        id: page_area
        objectName: "page_area"
        visible: !body.layout.navigation_hidden
        mainWindow: body.mainWindow
        layout: body.layout
        onVideo_menu: (kind, index, at) => body.video_menu(kind, index, at)
    }

    LazyPart {
        id: watch_host
        wanted: body.layout.navigation_hidden || body.mainWindow.current_video_title !== ""
        y: 56
        width: body.layout.window_width
        height: body.layout.window_height - 56
        part: WatchPage {
            objectName: "watch_page"
            visible: body.layout.navigation_hidden
            width: watch_host.width
            height: watch_host.height
            title: body.mainWindow.current_video_title
            channel: body.mainWindow.current_video_channel
            followers: body.mainWindow.current_video_followers
            views: body.mainWindow.current_video_views
            date: body.mainWindow.current_video_date
            description: body.mainWindow.current_video_description
            // The channel's logo from the library, else the video's thumbnail once it is loaded, else the initial.
            avatar: body.mainWindow.current_channel_has_logo ? body.mainWindow.current_channel_logo
                                                              : body.mainWindow.current_video_thumbnail
            has_avatar: body.mainWindow.current_channel_has_logo || body.mainWindow.current_video_has_thumbnail
            channel_initial: body.mainWindow.current_channel_initial
            channel_color: body.mainWindow.current_channel_color
            favorite: body.mainWindow.current_video_favorite
            channel_followed: body.mainWindow.current_channel_subscribed
            follow_busy: body.mainWindow.follow_busy
            suggestions: body.mainWindow.watch_suggestions
            suggestions_loading: body.mainWindow.watch_suggestions_loading
            wide_layout: body.mainWindow.wide_watch_layout
            autoplay: body.mainWindow.autoplay_enabled
            video_url: body.mainWindow.current_video_url
            onAutoplay_toggled: on => {
                body.mainWindow.autoplay_enabled = on
                body.mainWindow.autoplay_toggled(on)
            }
            onCopy_link: body.mainWindow.copy_to_clipboard(body.mainWindow.current_video_url)
            onFavorite_toggled: body.mainWindow.favorite_current_toggled_b()
            onChannel_videos_requested: body.mainWindow.watch_channel_requested()
            onFollow_toggled: body.mainWindow.toggle_watch_channel()
            onSuggestion_clicked: index => body.mainWindow.watch_list_item_clicked(index)
            onSuggestion_channel_clicked: index => body.mainWindow.item_channel_requested(MainWindow.ListKind.UpNext, index)
            onSuggestion_favorite_clicked: index => body.mainWindow.item_favorite_toggled(MainWindow.ListKind.UpNext, index)
            onSuggestion_more: (index, at) => body.video_menu(MainWindow.ListKind.UpNext, index, at)
        }
    }

    NavigationPanel {
        id: navigation_panel
        objectName: "navigation_panel"
        visible: body.layout.navigation_width > 0
        y: 56
        width: body.layout.navigation_width
        height: body.layout.window_height - 56
        compact: body.layout.navigation_width < 100
        current_page: body.mainWindow.current_page
        settings_selected: body.mainWindow.settings_open
        navigation_hidden: body.layout.navigation_hidden
        subscriptions_badge: body.mainWindow.news_count
        followed_channels: body.mainWindow.followed_channels
        onNavigate: title => body.mainWindow.navigate(title)
        onOpen_channel: channel_id => body.mainWindow.view_channel_videos(channel_id)
    }
}
