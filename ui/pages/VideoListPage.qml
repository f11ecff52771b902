// The list page (search results, history, favourites): one row per video of `videos`, a pitch apart in the
// page's lazy view, which does not drag and makes only the rows near the viewport. An empty list shows the empty
// state, or four placeholder blocks while a load runs.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle
import Brisquelle.Core

Item {
    id: page

    property VideoItemModel videos
    // The window shows one page at a time; a page not shown makes no row.
    property bool shown: true
    property bool loading: false
    property string empty_title: "Aucune vidéo pour le moment"
    property string empty_text: "Lancez une recherche pour commencer."
    property real thumbnail_max_width: 420

    signal item_clicked(int index)
    signal item_channel_clicked(int index)
    signal item_favorite_clicked(int index)
    signal item_more(int index, point at)

    readonly property int row_count: videos ? videos.count : 0
    readonly property real column_width: Math.min(Math.max(width - 20, 1), 1096)
    readonly property real column_x: Math.max(0, (width - 20 - column_width) / 2)
    readonly property real thumbnail_width: Math.max(168, Math.min(thumbnail_max_width, column_width * 0.38))
    readonly property real row_pitch: thumbnail_width * 9 / 16 + 16
    readonly property real content_height: row_pitch * row_count
    readonly property real scroll_offset: view.contentY
    readonly property int first_visible_index: Math.max(0, Math.floor(scroll_offset / row_pitch))
    readonly property int end_visible_index: Math.min(row_count, Math.ceil((height + scroll_offset) / row_pitch))
    // Rows on screen, for the core's thumbnail requests.
    readonly property real first_visible_row: first_visible_index
    readonly property real visible_row_end: end_visible_index

    visible: shown

    Rectangle {
        anchors.fill: parent
        color: "#0E1014"
    }
    Item {
        id: frame
        anchors.fill: parent
        clip: true

        PageWheelHandler { view: view }
        Repeater {
            model: page.row_count === 0 && !page.loading ? 1 : 0
            PageEmptyState {
                page_width: page.width
                page_height: page.height
                title: page.empty_title
                text: page.empty_text
            }
        }
        Repeater {
            model: page.row_count === 0 && page.loading ? 1 : 0
            Item {
                objectName: "list_placeholders"
                width: page.width
                height: page.height
                Repeater {
                    model: 4
                    Rectangle {
                        required property int index
                        objectName: "list_placeholder"
                        x: page.column_x
                        y: index * page.row_pitch
                        width: page.thumbnail_width
                        height: page.thumbnail_width * 9 / 16
                        radius: 12
                        color: "#171A20"
                    }
                }
            }
        }
        // The row column: one cell per row, two pitches of rows made above and below the viewport.
        PageGridView {
            id: view
            objectName: "list_view"
            frame: frame
            shown: page.shown
            rows: page.videos
            x: page.column_x
            width: page.width - page.column_x
            height: page.height
            cellWidth: width
            cellHeight: page.row_pitch
            band: Math.floor(2 * page.row_pitch)
            footer_height: Math.max(page.height, page.content_height + 16) - page.content_height

            delegate: VideoListRow {
                id: row
                width: page.column_width
                thumbnail_width: page.thumbnail_width
                onClicked: page.item_clicked(row.index)
                onChannel_clicked: page.item_channel_clicked(row.index)
                onFavorite_clicked: page.item_favorite_clicked(row.index)
                onMore: at => page.item_more(row.index, at)
            }
        }
    }
}
