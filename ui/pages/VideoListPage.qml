// The list page (search results, history, favourites): one row per video of `videos` in a scroll view that
// does not drag; every row exists, only those within two rows of the viewport are drawn and take input. An
// empty list shows the empty state, or four placeholder blocks while a load runs.
import QtQuick
import QtQuick.Controls
import Brisquelle
import Brisquelle.Core

Item {
    id: page

    property VideoItemModel videos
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
    readonly property real scroll_offset: view.contentY
    readonly property int first_visible_index: Math.max(0, Math.floor(scroll_offset / row_pitch))
    readonly property int end_visible_index: Math.min(row_count, Math.ceil((height + scroll_offset) / row_pitch))
    // Rows on screen, for the core's thumbnail requests.
    readonly property real first_visible_row: first_visible_index
    readonly property real visible_row_end: end_visible_index

    Rectangle {
        anchors.fill: parent
        color: "#0E1014"
    }
    Item {
        anchors.fill: parent
        clip: true

        Loader {
            objectName: "list_empty_state"
            active: page.row_count === 0 && !page.loading
            sourceComponent: PageEmptyState {
                page_width: page.width
                page_height: page.height
                title: page.empty_title
                text: page.empty_text
            }
        }
        Loader {
            objectName: "list_placeholders"
            active: page.row_count === 0 && page.loading
            sourceComponent: Item {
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
        PageScrollView {
            id: view
            objectName: "list_view"
            width: page.width
            height: page.height
            contentHeight: Math.max(page.height, page.row_pitch * page.row_count + 16)

            Item {
                objectName: "list_column"
                x: page.column_x
                width: page.column_width
                height: page.row_pitch * page.row_count

                Repeater {
                    model: page.videos
                    VideoListRow {
                        list_page: page
                        onClicked: page.item_clicked(index)
                        onChannel_clicked: page.item_channel_clicked(index)
                        onFavorite_clicked: page.item_favorite_clicked(index)
                        onMore: at => page.item_more(index, at)
                    }
                }
            }
        }
    }
}
