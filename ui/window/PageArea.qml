// The page area right of the navigation column: the parts above the pages (chips, library title and count),
// the four pages in the content box, the settings page, the load-more rows and the subscriptions banner.
// Every page callback ends in one MainWindow callback; list and grid pages name `video_list` as list kind 0.
import QtQuick
import Brisquelle
import Brisquelle.Core

Item {
    id: area

    required property MainWindow mainWindow
    required property WindowLayout layout
    readonly property alias grid_page: grid_page
    readonly property alias list_page: list_page
    readonly property alias home_page: home_page
    readonly property alias subscriptions_page: subscriptions_page
    // A page asks for the context menu of one of its videos at a window point.
    signal video_menu(int list_kind, int index, point at)

    readonly property string page: mainWindow.current_page
    x: layout.navigation_width
    y: 56
    width: layout.content_width
    height: layout.window_height - 56

    Loader {
        objectName: "discover_chip_bar"
        active: area.layout.discover_chips_visible
        sourceComponent: DiscoverChipBar {
            mainWindow: area.mainWindow
            window_width: area.layout.window_width
            content_width: area.layout.content_width
        }
    }
    // The header of the library pages: the title on the left, the count of videos on the right.
    Loader {
        objectName: "library_page_title"
        active: area.layout.is_library_page
        sourceComponent: LibraryPageTitle {
            title: area.page === "Vidéos des abonnements" && area.mainWindow.channel_videos_title !== ""
                ? area.mainWindow.channel_videos_title : area.page
            side_inset: area.layout.side_inset
            page_area_width: area.width
            count_left: library_count.item ? library_count.item.text_left : area.width
        }
    }
    Loader {
        id: library_count
        objectName: "library_page_count"
        active: area.layout.is_library_page
        sourceComponent: LibraryPageCount {
            count: area.mainWindow.video_list.count
            page_area_width: area.width
        }
    }

    Item {
        objectName: "page_stack"
        visible: !area.mainWindow.settings_open

        Item {
            objectName: "content_box"
            x: area.layout.side_inset
            y: area.layout.page_content_top
            width: area.layout.page_content_width
            height: area.layout.page_content_height

            VideoGridPage {
                id: grid_page
                objectName: "grid_page"
                // On "Réglages" the grid page is the page the title leaves, but the settings page covers them all.
                shown: area.layout.grid_page_shown && !area.mainWindow.settings_open
                width: parent.width
                height: parent.height
                videos: area.mainWindow.video_list
                loading: area.mainWindow.channel_videos_loading || area.mainWindow.subscriptions_busy
                onItem_clicked: index => area.mainWindow.play_result(index)
                onItem_favorite_clicked: index => area.mainWindow.tile_favorite_toggled(index)
                onItem_channel_clicked: index => area.mainWindow.item_channel_requested(0, index)
                onItem_more: (index, at) => area.video_menu(0, index, at)
            }
            VideoListPage {
                id: list_page
                objectName: "list_page"
                shown: area.layout.list_page_shown
                width: parent.width
                height: parent.height
                videos: area.mainWindow.video_list
                loading: area.mainWindow.search_busy && area.page === "Recherche"
                empty_title: area.page === "Favoris" ? "Aucun favori pour le moment"
                    : area.page === "Historique" ? "Votre historique est vide" : "Que voulez-vous regarder ?"
                empty_text: area.page === "Recherche" ? area.mainWindow.status_text
                    : "Vos vidéos apparaîtront ici, sur cet appareil uniquement."
                thumbnail_max_width: area.page === "Recherche" ? 420 : 280
                onItem_clicked: index => area.mainWindow.play_result(index)
                onItem_favorite_clicked: index => area.mainWindow.tile_favorite_toggled(index)
                onItem_channel_clicked: index => area.mainWindow.item_channel_requested(0, index)
                onItem_more: (index, at) => area.video_menu(0, index, at)
            }
            HomePage {
                id: home_page
                objectName: "home_page"
                visible: area.layout.home_page_shown
                width: parent.width
                height: parent.height
                resume_items: area.mainWindow.home_resume_list
                news_items: area.mainWindow.home_news_list
                discover_items: area.mainWindow.home_discover_list
                discover_enabled: area.mainWindow.home_discover_enabled
                suggestions_busy: area.mainWindow.home_suggestions_busy
                has_subscriptions: area.mainWindow.has_subscriptions
                refresh_busy: area.mainWindow.home_refresh_busy
                news_status_text: area.mainWindow.home_status_text
                onMark_all_seen: area.mainWindow.mark_all_seen()
                onItem_channel_clicked: (kind, index) => area.mainWindow.item_channel_requested(kind, index)
                onItem_favorite_clicked: (kind, index) => area.mainWindow.item_favorite_toggled(kind, index)
                onItem_more: (kind, index, at) => area.video_menu(kind, index, at)
                onDiscover_requested: area.mainWindow.home_discover_requested()
                onDiscover_item_clicked: index => area.mainWindow.home_list3_item_clicked(index)
                onItem_clicked: (from_news, index) => area.mainWindow.home_item_clicked(from_news, index)
                onRefresh: area.mainWindow.home_refresh()
                onOpen_subscriptions: area.mainWindow.navigate("Abonnements")
            }
            SubscriptionsPage {
                id: subscriptions_page
                objectName: "subscriptions_page"
                visible: area.layout.subscriptions_page_shown
                width: parent.width
                height: parent.height
                channels: area.mainWindow.followed_channels
                follow_busy: area.mainWindow.follow_busy
                live_videos: area.mainWindow.live_videos
                live_check_busy: area.mainWindow.live_check_busy
                live_status_text: area.mainWindow.live_status_text
                live_check_incomplete: area.mainWindow.live_check_incomplete
                latest_videos: area.mainWindow.latest_videos
                refresh_busy: area.mainWindow.home_refresh_busy
                refresh_status_text: area.mainWindow.home_status_text
                onMark_all_seen: area.mainWindow.mark_all_seen()
                onFollow_submitted: address => area.mainWindow.follow_channel_submitted(address)
                onItem_channel_clicked: (kind, index) => area.mainWindow.item_channel_requested(kind, index)
                onItem_favorite_clicked: (kind, index) => area.mainWindow.item_favorite_toggled(kind, index)
                onItem_more: (kind, index, at) => area.video_menu(kind, index, at)
                onLive_item_clicked: index => area.mainWindow.home_list5_item_clicked(index)
                onLatest_item_clicked: index => area.mainWindow.home_list4_item_clicked(index)
                onRefresh: area.mainWindow.home_refresh()
                onUnsubscribe: channel_id => area.mainWindow.unsubscribe_channel(channel_id)
                onView_videos: channel_id => area.mainWindow.view_channel_videos(channel_id)
            }
        }
    }

    Loader {
        objectName: "settings_page"
        active: area.mainWindow.settings_open
        // Drawn over the pages, 12 or 24 px right of the navigation column, up to the window's right edge.
        sourceComponent: SettingsPage {
            mainWindow: area.mainWindow
            x: area.layout.side_inset
            width: area.width - x
            height: area.height
        }
    }
    Loader {
        objectName: "search_more_row"
        // Only under the search results: elsewhere it would replace the list shown with search results.
        active: area.page === "Recherche" && area.mainWindow.search_has_more && !area.mainWindow.settings_open
        sourceComponent: LoadMoreRow {
            window_height: area.layout.window_height
            side_inset: area.layout.side_inset
            page_content_width: area.layout.page_content_width
            width: 240
            text: area.mainWindow.search_busy ? "Chargement…" : "Afficher plus de résultats"
            enabled: !area.mainWindow.search_busy
            onClicked: area.mainWindow.search_with_count()
        }
    }
    Loader {
        objectName: "channel_videos_more_row"
        active: area.page === "Vidéos des abonnements" && area.mainWindow.channel_videos_has_more
            && !area.mainWindow.settings_open
        sourceComponent: LoadMoreRow {
            window_height: area.layout.window_height
            side_inset: area.layout.side_inset
            page_content_width: area.layout.page_content_width
            width: 280
            text: area.mainWindow.channel_videos_loading ? "Chargement des vidéos…"
                : "Charger 12 vidéos supplémentaires"
            enabled: !area.mainWindow.channel_videos_loading
            onClicked: area.mainWindow.load_more_channel_videos()
        }
    }
    Loader {
        objectName: "subscriptions_banner"
        active: area.mainWindow.subscriptions_status_text !== "" && !area.mainWindow.settings_open
        sourceComponent: SubscriptionsBanner {
            message: area.mainWindow.subscriptions_status_text
            window_width: area.layout.window_width
            window_height: area.layout.window_height
            content_width: area.layout.content_width
            load_more_row_height: area.layout.load_more_row_height
        }
    }
}
