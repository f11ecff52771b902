// The pages in the content box of the page area: the grid and list pages, the home page and the subscriptions
// page. Each is made on its first show and kept, hidden, with its state and its scroll. Every page callback ends
// in one MainWindow callback; the list and grid pages name `video_list` as list kind 0.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle
import Brisquelle.Core

Item {
    id: stack

    required property MainWindow mainWindow
    required property WindowLayout layout
    // A page asks for the context menu of one of its videos at a window point.
    signal video_menu(int list_kind, int index, point at)

    readonly property int page: mainWindow.current_page
    readonly property HomePage home_page: home_host.item as HomePage
    // Made from its file: its follow panel's field loads the toolkit's controls.
    readonly property var subscriptions_page: subscriptions_host.item
    readonly property VideoGridPage grid_page: grid_host.item as VideoGridPage
    readonly property VideoListPage list_page: list_host.item as VideoListPage
    // The rows of the shown page on screen.
    readonly property real first_visible_row: layout.home_page_shown ? (home_page ? home_page.first_visible_row : 0)
        : layout.subscriptions_page_shown ? (subscriptions_page ? subscriptions_page.first_visible_row : 0)
        : layout.list_page_shown ? (list_page ? list_page.first_visible_row : 0)
        : grid_page ? grid_page.first_visible_row : 0
    readonly property real visible_row_end: layout.home_page_shown ? (home_page ? home_page.visible_row_end : 0)
        : layout.subscriptions_page_shown ? (subscriptions_page ? subscriptions_page.visible_row_end : 0)
        : layout.list_page_shown ? (list_page ? list_page.visible_row_end : 0)
        : grid_page ? grid_page.visible_row_end : 0

    visible: !stack.mainWindow.settings_open

    Item {
        objectName: "content_box"
        x: stack.layout.side_inset
        y: stack.layout.page_content_top
        width: stack.layout.page_content_width
        height: stack.layout.page_content_height

        LazyPart {
            id: grid_host
            // On "Réglages" the grid page is the page the title leaves, but the settings page covers them all.
            wanted: stack.layout.grid_page_shown && !stack.mainWindow.settings_open
            width: parent.width
            height: parent.height
            part: VideoGridPage {
                objectName: "grid_page"
                shown: grid_host.wanted
                width: grid_host.width
                height: grid_host.height
                videos: stack.mainWindow.video_list
                loading: stack.mainWindow.channel_videos_loading || stack.mainWindow.subscriptions_busy
                onItem_clicked: index => stack.mainWindow.play_result(index)
                onItem_favorite_clicked: index => stack.mainWindow.tile_favorite_toggled(index)
                onItem_channel_clicked: index => stack.mainWindow.item_channel_requested(MainWindow.ListKind.Results, index)
                onItem_more: (index, at) => stack.video_menu(MainWindow.ListKind.Results, index, at)
            }
        }
        LazyPart {
            id: list_host
            wanted: stack.layout.list_page_shown
            width: parent.width
            height: parent.height
            part: VideoListPage {
                objectName: "list_page"
                shown: list_host.wanted
                width: list_host.width
                height: list_host.height
                videos: stack.mainWindow.video_list
                loading: stack.mainWindow.search_busy && stack.page === Page.Search
                empty_title: stack.page === Page.Favorites ? "Aucun favori pour le moment"
                    : stack.page === Page.History ? "Votre historique est vide" : "Que voulez-vous regarder ?"
                empty_text: stack.page === Page.Search ? stack.mainWindow.status_text
                    : "Vos vidéos apparaîtront ici, sur cet appareil uniquement."
                thumbnail_max_width: stack.page === Page.Search ? 420 : 280
                onItem_clicked: index => stack.mainWindow.play_result(index)
                onItem_favorite_clicked: index => stack.mainWindow.tile_favorite_toggled(index)
                onItem_channel_clicked: index => stack.mainWindow.item_channel_requested(MainWindow.ListKind.Results, index)
                onItem_more: (index, at) => stack.video_menu(MainWindow.ListKind.Results, index, at)
            }
        }
        LazyPart {
            id: home_host
            wanted: stack.layout.home_page_shown
            width: parent.width
            height: parent.height
            part: HomePage {
                objectName: "home_page"
                visible: stack.layout.home_page_shown
                width: home_host.width
                height: home_host.height
                resume_items: stack.mainWindow.home_resume_list
                news_items: stack.mainWindow.home_news_list
                discover_items: stack.mainWindow.home_discover_list
                discover_enabled: stack.mainWindow.home_discover_enabled
                suggestions_busy: stack.mainWindow.home_suggestions_busy
                has_subscriptions: stack.mainWindow.has_subscriptions
                refresh_busy: stack.mainWindow.home_refresh_busy
                news_status_text: stack.mainWindow.home_status_text
                onMark_all_seen: stack.mainWindow.mark_all_seen()
                onItem_channel_clicked: (kind, index) => stack.mainWindow.item_channel_requested(kind, index)
                onItem_favorite_clicked: (kind, index) => stack.mainWindow.item_favorite_toggled(kind, index)
                onItem_more: (kind, index, at) => stack.video_menu(kind, index, at)
                onDiscover_requested: stack.mainWindow.home_discover_requested()
                onDiscover_item_clicked: index => stack.mainWindow.home_discover_item_clicked(index)
                onItem_clicked: (from_news, index) => stack.mainWindow.home_item_clicked(from_news, index)
                onRefresh: stack.mainWindow.home_refresh()
                onOpen_subscriptions: stack.mainWindow.navigate(Page.Subscriptions)
            }
        }
        LazyFilePart {
            id: subscriptions_host
            wanted: stack.layout.subscriptions_page_shown
            width: parent.width
            height: parent.height
            source: "../pages/SubscriptionsPage.qml"
            bindings: ({
                objectName: () => "subscriptions_page",
                visible: () => stack.layout.subscriptions_page_shown,
                width: () => subscriptions_host.width,
                height: () => subscriptions_host.height,
                channels: () => stack.mainWindow.followed_channels,
                follow_busy: () => stack.mainWindow.follow_busy,
                live_videos: () => stack.mainWindow.live_videos,
                live_check_busy: () => stack.mainWindow.live_check_busy,
                live_status_text: () => stack.mainWindow.live_status_text,
                live_check_incomplete: () => stack.mainWindow.live_check_incomplete,
                latest_videos: () => stack.mainWindow.latest_videos,
                refresh_busy: () => stack.mainWindow.home_refresh_busy,
                refresh_status_text: () => stack.mainWindow.home_status_text
            })
            handlers: ({
                mark_all_seen: () => stack.mainWindow.mark_all_seen(),
                follow_submitted: address => stack.mainWindow.follow_channel_submitted(address),
                item_channel_clicked: (kind, index) => stack.mainWindow.item_channel_requested(kind, index),
                item_favorite_clicked: (kind, index) => stack.mainWindow.item_favorite_toggled(kind, index),
                item_more: (kind, index, at) => stack.video_menu(kind, index, at),
                live_item_clicked: index => stack.mainWindow.subscriptions_live_item_clicked(index),
                latest_item_clicked: index => stack.mainWindow.subscriptions_latest_item_clicked(index),
                refresh: () => stack.mainWindow.home_refresh(),
                unsubscribe: channel_id => stack.mainWindow.unsubscribe_channel(channel_id),
                view_videos: channel_id => stack.mainWindow.view_channel_videos(channel_id)
            })
        }
    }
}
