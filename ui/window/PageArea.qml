// The page area right of the navigation column: the parts above the pages (chips, library title and count),
// the pages in the content box, the settings page, the load-more rows and the subscriptions banner.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle
import Brisquelle.Core

Item {
    id: area

    required property MainWindow mainWindow
    required property WindowLayout layout
    // The rows of the shown page on screen.
    readonly property real first_visible_row: page_stack.first_visible_row
    readonly property real visible_row_end: page_stack.visible_row_end
    // A page asks for the context menu of one of its videos at a window point.
    signal video_menu(int list_kind, int index, point at)

    readonly property string page: mainWindow.current_page
    x: layout.navigation_width
    y: 56
    width: layout.content_width
    height: layout.window_height - 56

    Repeater {
        model: area.layout.discover_chips_visible ? 1 : 0
        DiscoverChipBar {
            objectName: "discover_chip_bar"
            mainWindow: area.mainWindow
            window_width: area.layout.window_width
            content_width: area.layout.content_width
        }
    }
    // The header of the library pages: the title on the left, the count of videos on the right.
    Repeater {
        model: area.layout.is_library_page ? 1 : 0
        LibraryPageTitle {
            objectName: "library_page_title"
            title: area.page === "Vidéos des abonnements" && area.mainWindow.channel_videos_title !== ""
                ? area.mainWindow.channel_videos_title : area.page
            side_inset: area.layout.side_inset
            page_area_width: area.width
            count_left: library_count.shown ? library_count.shown.text_left : area.width
        }
    }
    Repeater {
        id: library_count
        // The count while it is made, for the title's end.
        property LibraryPageCount shown: null
        model: area.layout.is_library_page ? 1 : 0
        onItemAdded: (index, item) => library_count.shown = item as LibraryPageCount
        onItemRemoved: library_count.shown = null
        LibraryPageCount {
            objectName: "library_page_count"
            count: area.mainWindow.video_list.count
            page_area_width: area.width
        }
    }

    PageStack {
        id: page_stack
        objectName: "page_stack"
        mainWindow: area.mainWindow
        layout: area.layout
        onVideo_menu: (kind, index, at) => area.video_menu(kind, index, at)
    }

    Loader {
        id: settings_host
        active: area.mainWindow.settings_open
        // Drawn over the pages, 12 or 24 px right of the navigation column, up to the window's right edge.
        x: area.layout.side_inset
        width: area.width - x
        height: area.height
        // Made from its file, which only the page's first opening loads: its buffer box is the toolkit's.
        Component.onCompleted: settings_host.setSource("../pages/SettingsPage.qml",
                                                       { objectName: "settings_page", mainWindow: area.mainWindow })
    }
    Repeater {
        // Only under the search results: elsewhere it would replace the list shown with search results.
        model: area.page === "Recherche" && area.mainWindow.search_has_more && !area.mainWindow.settings_open ? 1 : 0
        LoadMoreRow {
            objectName: "search_more_row"
            window_height: area.layout.window_height
            page_area_width: area.width
            width: 240
            text: area.mainWindow.search_busy ? "Chargement…" : "Afficher plus de résultats"
            enabled: !area.mainWindow.search_busy
            onClicked: area.mainWindow.search_with_count()
        }
    }
    Repeater {
        model: area.page === "Vidéos des abonnements" && area.mainWindow.channel_videos_has_more
            && !area.mainWindow.settings_open ? 1 : 0
        LoadMoreRow {
            objectName: "channel_videos_more_row"
            window_height: area.layout.window_height
            page_area_width: area.width
            width: 280
            text: area.mainWindow.channel_videos_loading ? "Chargement des vidéos…"
                : "Charger 12 vidéos supplémentaires"
            enabled: !area.mainWindow.channel_videos_loading
            onClicked: area.mainWindow.load_more_channel_videos()
        }
    }
    Repeater {
        model: area.mainWindow.subscriptions_status_text !== "" && !area.mainWindow.settings_open ? 1 : 0
        SubscriptionsBanner {
            objectName: "subscriptions_banner"
            message: area.mainWindow.subscriptions_status_text
            window_width: area.layout.window_width
            window_height: area.layout.window_height
            content_width: area.layout.content_width
            load_more_row_height: area.layout.load_more_row_height
        }
    }
}
