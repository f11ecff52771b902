// The subscriptions page: header, the follow panel (in manage mode or while nothing is followed), the live
// section and the latest publications, stacked in one scroll view on the shared tile grid (tile rows 28
// apart). List kinds are the page's own (4 latest, 5 live). Every action goes up as a signal.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle
import Brisquelle.Core

Item {
    id: page

    property ChannelItemModel channels
    property bool follow_busy: false
    property VideoItemModel live_videos
    property bool live_check_busy: false
    property string live_status_text: ""
    property bool live_check_incomplete: false
    property ResumeItemModel latest_videos
    property bool refresh_busy: false
    property string refresh_status_text: ""
    // The page's own manage mode ("Gérer"/"Terminé"), kept while the page is hidden.
    property bool managing: false

    signal mark_all_seen()
    signal follow_submitted(string address)
    signal item_channel_clicked(int list_kind, int index)
    signal item_favorite_clicked(int list_kind, int index)
    signal item_more(int list_kind, int index, point at)
    signal live_item_clicked(int index)
    signal latest_item_clicked(int index)
    signal refresh()
    signal unsubscribe(string channel_id)
    signal view_videos(string channel_id)

    readonly property int channel_count: channels ? channels.count : 0
    readonly property int live_count: live_videos ? live_videos.count : 0
    readonly property int latest_count: latest_videos ? latest_videos.count : 0
    readonly property bool show_follow_panel: managing || channel_count === 0
    // A check that left channels unverified, or that could not start, keeps its message on screen even with
    // no live row, so that a failed check never reads as "nothing is live".
    readonly property bool live_section_shown: live_count > 0 || live_check_incomplete
    readonly property real content_width: Math.min(Math.max(width - 20, 1), 2200)
    readonly property int columns: Math.min(Math.max(Math.floor((content_width + 16) / 296), 1), 6)
    readonly property real tile_width: (content_width - (columns - 1) * 16) / columns
    readonly property real card_height: tile_width * 9 / 16 + 104
    readonly property real row_pitch: card_height + 28
    readonly property real follow_panel_height: show_follow_panel ? 116 + 64 * channel_count : 0
    readonly property real live_section_height: live_section_shown
        ? 76 + Math.ceil(live_count / columns) * row_pitch : 0
    readonly property real latest_top: follow_panel_height + 56 + live_section_height
    readonly property real content_height: latest_top + 76
        + Math.max(Math.ceil(latest_count / columns) * row_pitch, 100) + 24
    readonly property real scroll_offset: view.contentY
    // Rows on screen, numbered live tiles first, then latest tiles.
    readonly property real first_visible_row: visible_index(scroll_offset, false)
    readonly property real visible_row_end: visible_index(scroll_offset + height, true)

    // The tile index at the viewport edge y (the bottom edge when `end`), counted over both lists.
    function visible_index(y: real, end: bool): int {
        const round = end ? Math.ceil : Math.floor
        const rows = (top, limit) => Math.min(limit, page.columns * Math.max(0, round((y - top) / page.row_pitch)))
        const latest_tiles_top = page.latest_top + 76
        const in_live = page.live_count > 0 && (end ? y <= latest_tiles_top : y < latest_tiles_top)
        const index = in_live ? rows(page.follow_panel_height + 132, page.live_count)
            : page.live_count + rows(latest_tiles_top, page.latest_count)
        return isFinite(index) ? Math.max(-2147483648, Math.min(index, 2147483647)) : 0
    }

    PageScrollView {
        id: view
        objectName: "subscriptions_view"
        width: page.width
        height: page.height
        contentHeight: Math.max(page.height, page.content_height)

        SubscriptionsHeader {
            objectName: "subscriptions_header"
            y: 8
            width: page.content_width
            busy: page.refresh_busy || page.live_check_busy
            has_channels: page.channel_count > 0
            managing: page.managing
            onRefresh: page.refresh()
            onManage_toggled: page.managing = !page.managing
        }
        Repeater {
            model: page.show_follow_panel ? 1 : 0
            FollowChannelPanel {
                objectName: "follow_panel"
                y: 56
                width: page.content_width
                height: page.follow_panel_height - 16
                channels: page.channels
                follow_busy: page.follow_busy
                onSubmitted: address => page.follow_submitted(address)
                onView_videos: channel_id => page.view_videos(channel_id)
                onUnsubscribe: channel_id => page.unsubscribe(channel_id)
            }
        }
        Repeater {
            model: page.live_section_shown ? 1 : 0
            HomeSectionHeading {
                objectName: "live_heading"
                y: page.follow_panel_height + 56
                width: page.content_width
                text: "En direct"
            }
        }
        Repeater {
            model: page.live_section_shown ? 1 : 0
            LiveStatusLine {
                objectName: "live_status_line"
                y: page.follow_panel_height + 92
                width: page.content_width
                busy: page.live_check_busy
                status: page.live_status_text
            }
        }
        Repeater {
            model: page.live_videos
            VideoCard {
                required property int index

                objectName: "live_tile"
                x: (index % page.columns) * (page.tile_width + 16)
                y: page.follow_panel_height + 132 + Math.floor(index / page.columns) * page.row_pitch
                width: page.tile_width
                onClicked: page.live_item_clicked(index)
                onChannel_clicked: page.item_channel_clicked(MainWindow.ListKind.Live, index)
                onFavorite_clicked: page.item_favorite_clicked(MainWindow.ListKind.Live, index)
                onMore: at => page.item_more(MainWindow.ListKind.Live, index, at)
            }
        }
        HomeSectionHeading {
            objectName: "latest_heading"
            y: page.latest_top
            width: page.content_width
            text: "Dernières vidéos"
        }
        LatestActionRow {
            objectName: "latest_action_row"
            y: page.latest_top + 36
            width: page.content_width
            has_videos: page.latest_count > 0
            status_text: page.refresh_status_text
            onMark_all_seen: page.mark_all_seen()
        }
        Repeater {
            model: page.latest_count === 0 ? 1 : 0
            HomeEmptyText {
                objectName: "latest_empty_text"
                y: page.latest_top + 76
                width: page.content_width
                text: "Les publications de vos chaînes apparaîtront ici après actualisation."
            }
        }
        Repeater {
            model: page.latest_videos
            VideoCard {
                required property int index
                required property string dateLabel
                required property bool isNew

                objectName: "latest_tile"
                x: (index % page.columns) * (page.tile_width + 16)
                y: page.latest_top + 76 + Math.floor(index / page.columns) * page.row_pitch
                width: page.tile_width
                date_text: dateLabel
                is_new: isNew
                onClicked: page.latest_item_clicked(index)
                onChannel_clicked: page.item_channel_clicked(MainWindow.ListKind.Latest, index)
                onFavorite_clicked: page.item_favorite_clicked(MainWindow.ListKind.Latest, index)
                onMore: at => page.item_more(MainWindow.ListKind.Latest, index, at)
            }
        }
    }
}
