// The grid page (videos of the followed channels): one card per video of `videos` at its cell of the shared tile
// grid, in the page's lazy view, which does not drag and makes only the cards near the viewport. An empty grid
// shows the empty state, or two rows of placeholders while a load runs.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle
import Brisquelle.Core

Item {
    id: page

    property VideoItemModel videos
    // The window shows one page at a time; a page not shown makes no card.
    property bool shown: true
    property bool loading: false

    signal item_clicked(int index)
    signal item_channel_clicked(int index)
    signal item_favorite_clicked(int index)
    signal item_more(int index, point at)

    readonly property int row_count: videos ? videos.count : 0
    readonly property real grid_width: Math.min(Math.max(width - 20, 1), 2200)
    readonly property int columns: Math.min(Math.max(Math.floor((grid_width + 16) / 296), 1), 6)
    readonly property real tile_width: (grid_width - (columns - 1) * 16) / columns
    readonly property real card_height: tile_width * 9 / 16 + 104
    readonly property real row_pitch: card_height + 32
    readonly property real content_height: Math.max(0, row_pitch * Math.ceil(row_count / columns) - 32)
    readonly property real scroll_offset: view.contentY
    readonly property int first_visible_index: Math.max(0, columns * Math.floor(scroll_offset / row_pitch))
    readonly property int end_visible_index: Math.min(row_count,
                                                      columns * Math.ceil((height + scroll_offset) / row_pitch))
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
                title: "Votre prochaine vidéo vous attend"
                text: "Lancez une recherche ou retrouvez vos vidéos dans la bibliothèque."
            }
        }
        Repeater {
            model: page.row_count === 0 && page.loading ? 1 : 0
            Item {
                objectName: "grid_placeholders"
                width: page.width
                height: page.height
                Repeater {
                    model: 2 * page.columns
                    Rectangle {
                        required property int index
                        objectName: "grid_placeholder"
                        x: (index % page.columns) * (page.tile_width + 16)
                        y: Math.floor(index / page.columns) * page.row_pitch
                        width: page.tile_width
                        height: page.tile_width * 9 / 16
                        radius: 12
                        color: "#171A20"
                    }
                }
            }
        }
        // The grid container: cells a tile and a gap wide, one grid row of cards made above and below the viewport.
        // The view counts its columns from its width, so it is 4 px wider than the columns and their gaps, and no
        // more; the last row's gap is not content, the footer takes it back.
        PageGridView {
            id: view
            objectName: "grid_view"
            frame: frame
            shown: page.shown
            rows: page.videos
            x: Math.max(0, (page.width - 20 - page.grid_width) / 2)
            width: page.grid_width + 20
            height: page.height
            cellWidth: page.tile_width + 16
            cellHeight: page.row_pitch
            band: Math.floor(page.row_pitch)
            footer_height: Math.max(page.height, page.content_height + 16)
                - page.row_pitch * Math.ceil(page.row_count / page.columns)

            delegate: VideoGridTile {
                id: tile
                width: page.tile_width
                onClicked: page.item_clicked(tile.index)
                onChannel_clicked: page.item_channel_clicked(tile.index)
                onFavorite_clicked: page.item_favorite_clicked(tile.index)
                onMore: at => page.item_more(tile.index, at)
            }
        }
    }
}
