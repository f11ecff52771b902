// The home page: resume, news of the followed channels and discoveries, stacked in one scroll view that does
// not drag, every tile on the shared grid (tile rows 28 apart). List kinds are the page's own (1 resume, 2 news,
// 3 discover). Every tile is drawn; the visible range only steers thumbnail loading.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle
import Brisquelle.Core

Item {
    id: page

    property ResumeItemModel resume_items
    property ResumeItemModel news_items
    property VideoItemModel discover_items
    property bool discover_enabled: true
    property bool suggestions_busy: false
    property bool has_subscriptions: false
    property bool refresh_busy: false
    property string news_status_text: ""

    signal mark_all_seen()
    signal item_channel_clicked(int list_kind, int index)
    signal item_favorite_clicked(int list_kind, int index)
    signal item_more(int list_kind, int index, point at)
    signal discover_requested()
    signal discover_item_clicked(int index)
    signal item_clicked(bool from_news, int index)
    signal refresh()
    signal open_subscriptions()

    readonly property int resume_count: resume_items ? resume_items.count : 0
    readonly property int news_count: news_items ? news_items.count : 0
    readonly property int discover_count: discover_items ? discover_items.count : 0
    readonly property real grid_width: Math.min(Math.max(width - 20, 1), 2200)
    readonly property int columns: Math.min(Math.max(Math.floor((grid_width + 16) / 296), 1), 6)
    readonly property real tile_width: (grid_width - (columns - 1) * 16) / columns
    readonly property real card_height: tile_width * 9 / 16 + 104
    readonly property real row_pitch: card_height + 28
    readonly property int resume_shown_count: Math.min(resume_count, 2 * columns)
    readonly property real resume_height: resume_shown_count === 0 ? 0
        : 44 + row_pitch * Math.ceil(resume_shown_count / columns)
    readonly property bool news_shown: has_subscriptions || news_count > 0
    readonly property real news_height: news_count > 0 ? 88 + row_pitch * Math.ceil(news_count / columns)
        : has_subscriptions ? 160 : 0
    readonly property real discover_top: resume_height + 8 + news_height
    readonly property real discover_height: discover_count > 0
        ? 100 + row_pitch * Math.ceil(discover_count / columns) : discover_enabled ? 224 : 96
    readonly property real content_height: discover_top + discover_height + 24
    readonly property real scroll_offset: view.contentY
    // Rows on screen, numbered resume rows first, then news, then discoveries.
    readonly property real first_visible_row: visible_index(scroll_offset, false)
    readonly property real visible_row_end: visible_index(scroll_offset + height, true)

    // The tile index at the viewport edge y (the bottom edge when `end`), counted in the section holding it.
    // Without a news section the resume branch runs up to the discover tiles.
    function visible_index(y: real, end: bool): int {
        const round = end ? Math.ceil : Math.floor
        const rows = (top, limit) => Math.min(limit, page.columns * Math.max(0, round((y - top) / page.row_pitch)))
        const news_top = page.resume_height + 96
        const discover_tiles_top = page.discover_top + 44
        const resume_bound = page.news_height > 0 ? news_top : discover_tiles_top
        let index
        if (end ? resume_bound >= y : resume_bound > y)
            index = rows(52, page.resume_shown_count)
        else if (page.news_height > 0 && (end ? y <= discover_tiles_top : y < discover_tiles_top))
            index = page.resume_count + rows(news_top, page.news_count)
        else
            index = page.resume_count + page.news_count + rows(discover_tiles_top, page.discover_count)
        return isFinite(index) ? Math.max(-2147483648, Math.min(index, 2147483647)) : 0
    }

    Rectangle {
        anchors.fill: parent
        color: "#0E1014"
    }
    PageScrollView {
        id: view
        objectName: "home_view"
        width: page.width
        height: page.height
        contentHeight: Math.max(page.height, page.content_height)

        Repeater {
            model: page.resume_shown_count > 0 ? 1 : 0
            HomeSectionHeading {
                objectName: "resume_heading"
                y: 8
                width: page.grid_width
                text: "Reprendre la lecture"
            }
        }
        Repeater {
            model: page.resume_items
            VideoCard {
                required property int index
                required property string resumeLabel

                objectName: "resume_tile"
                x: (index % page.columns) * (page.tile_width + 16)
                y: 52 + Math.floor(index / page.columns) * page.row_pitch
                width: page.tile_width
                visible: index < page.resume_shown_count
                resume_text: resumeLabel
                onClicked: page.item_clicked(false, index)
                onChannel_clicked: page.item_channel_clicked(MainWindow.ListKind.Resume, index)
                onFavorite_clicked: page.item_favorite_clicked(MainWindow.ListKind.Resume, index)
                onMore: at => page.item_more(MainWindow.ListKind.Resume, index, at)
            }
        }
        Repeater {
            model: page.news_shown ? 1 : 0
            HomeSectionHeading {
                objectName: "news_heading"
                y: page.resume_height + 8
                width: page.grid_width
                text: "Nouveautés de vos abonnements"
                elide: Text.ElideRight
            }
        }
        Repeater {
            model: page.news_shown ? 1 : 0
            HomeNewsBar {
                objectName: "news_bar"
                y: page.resume_height + 48
                width: page.grid_width
                refresh_busy: page.refresh_busy
                has_subscriptions: page.has_subscriptions
                has_news: page.news_count > 0
                status_text: page.news_status_text
                onRefresh: page.refresh()
                onMark_all_seen: page.mark_all_seen()
                onOpen_subscriptions: page.open_subscriptions()
            }
        }
        Repeater {
            model: page.news_count === 0 && page.has_subscriptions ? 1 : 0
            HomeEmptyText {
                objectName: "news_empty_text"
                y: page.resume_height + 96
                width: page.grid_width
                text: "Vos prochaines découvertes apparaîtront ici. Vous pouvez actualiser les publications de vos"
                    + " chaînes."
            }
        }
        Repeater {
            model: page.news_items
            VideoCard {
                required property int index
                required property string dateLabel
                required property bool isNew

                objectName: "news_tile"
                x: (index % page.columns) * (page.tile_width + 16)
                y: page.resume_height + 96 + Math.floor(index / page.columns) * page.row_pitch
                width: page.tile_width
                date_text: dateLabel
                is_new: isNew
                onClicked: page.item_clicked(true, index)
                onChannel_clicked: page.item_channel_clicked(MainWindow.ListKind.News, index)
                onFavorite_clicked: page.item_favorite_clicked(MainWindow.ListKind.News, index)
                onMore: at => page.item_more(MainWindow.ListKind.News, index, at)
            }
        }
        Repeater {
            model: page.discover_enabled || page.discover_count > 0 ? 1 : 0
            HomeSectionHeading {
                objectName: "discover_heading"
                y: page.discover_top
                width: page.grid_width
                text: "À découvrir"
            }
        }
        Repeater {
            model: page.discover_count === 0 && page.suggestions_busy ? 1 : 0
            LoadingSpinner {
                objectName: "discover_spinner"
                x: (page.grid_width - 32) / 2
                y: page.discover_top + 84
            }
        }
        Repeater {
            model: page.discover_count === 0 && !page.suggestions_busy && page.discover_enabled ? 1 : 0
            HomeEmptyText {
                objectName: "discover_empty_text"
                y: page.discover_top + 44
                width: page.grid_width
                text: "Les suggestions apparaîtront ici. Lancez une recherche pour commencer."
            }
        }
        Repeater {
            model: page.discover_items
            VideoCard {
                required property int index

                objectName: "discover_tile"
                x: (index % page.columns) * (page.tile_width + 16)
                y: page.discover_top + 44 + Math.floor(index / page.columns) * page.row_pitch
                width: page.tile_width
                onClicked: page.discover_item_clicked(index)
                onChannel_clicked: page.item_channel_clicked(MainWindow.ListKind.Discover, index)
                onFavorite_clicked: page.item_favorite_clicked(MainWindow.ListKind.Discover, index)
                onMore: at => page.item_more(MainWindow.ListKind.Discover, index, at)
            }
        }
        Repeater {
            model: page.discover_count > 0 ? 1 : 0
            Button {
                objectName: "discover_more_row"
                x: (page.grid_width - 200) / 2
                y: page.discover_top + 44 + page.row_pitch * Math.ceil(page.discover_count / page.columns)
                width: 200
                height: 36
                text: page.suggestions_busy ? "Chargement…" : "Afficher plus"
                enabled: !page.suggestions_busy
                onClicked: page.discover_requested()
            }
        }
    }
}
