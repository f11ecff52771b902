// The watch page: a place kept for the player, the video's details under it and the up-next list beside it
// (from a 1016-px width) or under the details, in one scroll view that the wheel and the bar move. The page
// never draws the video: it publishes the player's place and the window lays the player over it. Every value is
// a binding on the page size, the layout flag, the row count and the details' preferred height.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle
import Brisquelle.Core

Item {
    id: page

    property string title: ""
    property string channel: ""
    property string followers: ""
    property string views: ""
    property string date: ""
    property string description: ""
    property var avatar
    property bool has_avatar: false
    property string channel_initial: ""
    property color channel_color: "transparent"
    property bool favorite: false
    property bool channel_followed: false
    property bool follow_busy: false
    property VideoItemModel suggestions
    property bool suggestions_loading: false
    property bool wide_layout: false
    property bool autoplay: true
    // The shown video's address: another video shows the page from its top.
    property string video_url: ""
    // Outlives every video: an expanded description stays expanded for the next one.
    property bool description_expanded: false

    readonly property int row_count: suggestions ? suggestions.count : 0
    readonly property bool side_column: width >= 1016
    readonly property real margin: width < 720 ? 12 : 24
    readonly property real side_column_width: side_column ? Math.min(width * 0.3, 402) : 0
    readonly property real available_width: width - 2 * margin - (side_column ? side_column_width + 24 : 0)
    // A 16:9 player plus 120 px fits the height; a height that is not a number leaves the width alone.
    readonly property real height_bound: (height - 120) * 16 / 9
    readonly property real main_column_width: Math.max(320,
        isNaN(height_bound) ? available_width : Math.min(available_width, height_bound))
    readonly property real wide_player_height: Math.min(width * 9 / 16, height - 96)
    readonly property real details_top: wide_layout ? wide_player_height + 16
        : main_column_width * 9 / 16 + margin + 12
    readonly property real details_height: details.preferred_height
    readonly property real side_column_x: margin + main_column_width + 24
    readonly property real side_column_top: wide_layout ? details_top : margin
    readonly property real up_next_x: side_column ? side_column_x : margin
    readonly property real up_next_width: side_column ? side_column_width : main_column_width
    readonly property real up_next_y: side_column ? side_column_top : details_top + details_height + 24
    readonly property real up_next_list_top: side_column ? side_column_top + 44 : details_top + details_height + 72
    readonly property real content_height: Math.max(height, details_top + details_height + 32,
        up_next_list_top + 102 * row_count + 32)
    readonly property real scroll_y: -view.contentY

    // The player's place in the page's coordinates; it scrolls with the content.
    readonly property real player_slot_x: wide_layout ? 0 : margin
    readonly property real player_slot_y: scroll_y + (wide_layout ? 0 : margin)
    readonly property real player_slot_width: wide_layout ? width : main_column_width
    readonly property real player_slot_height: wide_layout ? wide_player_height : main_column_width * 9 / 16
    // The up-next rows whose 102-px slot meets the visible height.
    readonly property real first_visible_row: row_in_view(Math.floor((-scroll_y - up_next_list_top) / 102))
    readonly property real visible_row_end: row_in_view(Math.ceil((height - scroll_y - up_next_list_top) / 102))

    signal autoplay_toggled(bool on)
    signal copy_link()
    signal favorite_toggled()
    signal channel_videos_requested()
    signal follow_toggled()
    signal suggestion_clicked(int index)
    signal suggestion_channel_clicked(int index)
    signal suggestion_favorite_clicked(int index)
    signal suggestion_more(int index, point at)

    // Saturated to 32 bits (not a number counts as 0), then kept within the rows.
    function row_in_view(value: real): int {
        const whole = isNaN(value) ? 0 : Math.max(-2147483648, Math.min(value, 2147483647))
        return Math.max(0, Math.min(whole, page.row_count))
    }
    onVideo_urlChanged: view.scroll_to(0)

    Rectangle {
        width: page.width
        height: page.height
        color: "#0E1014"
    }
    PageScrollView {
        id: view
        objectName: "watch_view"
        width: page.width
        height: page.height
        contentHeight: page.content_height
        // A shorter content (fewer rows for the next video, a taller window) pulls the offset back within it,
        // so the player's place never stays scrolled out above an empty view.
        onContentHeightChanged: view.scroll_to(view.contentY)
        onHeightChanged: view.scroll_to(view.contentY)

        WatchDetails {
            id: details
            objectName: "watch_details"
            x: page.margin
            y: page.details_top
            width: page.main_column_width
            height: page.content_height
            title: page.title
            channel: page.channel
            followers: page.followers
            meta: page.views !== "" && page.date !== "" ? page.views + " · " + page.date : page.views + page.date
            description: page.description
            description_expanded: page.description_expanded
            avatar: page.avatar
            has_avatar: page.has_avatar
            channel_initial: page.channel_initial
            channel_color: page.channel_color
            favorite: page.favorite
            channel_followed: page.channel_followed
            follow_busy: page.follow_busy
            onDescription_toggled: page.description_expanded = !page.description_expanded
            onChannel_clicked: page.channel_videos_requested()
            onSubscribe_clicked: page.follow_toggled()
            onFavorite_clicked: page.favorite_toggled()
            onCopy_link_clicked: page.copy_link()
        }
        WatchUpNextHeader {
            objectName: "up_next_header"
            x: page.up_next_x
            y: page.up_next_y
            width: page.up_next_width
            autoplay: page.autoplay
            onAutoplay_toggled: on => page.autoplay_toggled(on)
        }
        Repeater {
            model: page.row_count === 0 && page.suggestions_loading ? 1 : 0
            LoadingSpinner {
                objectName: "up_next_spinner"
                x: page.up_next_x + 8
                y: page.up_next_list_top + 8
                Accessible.role: Accessible.Graphic
            }
        }
        Repeater {
            model: page.row_count === 0 && !page.suggestions_loading ? 1 : 0
            Text {
                objectName: "up_next_empty"
                x: page.up_next_x
                y: page.up_next_list_top
                width: page.up_next_width
                height: 60
                text: "Aucune suggestion pour cette vidéo."
                textFormat: Text.PlainText
                color: "#A6ADB9"
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Repeater {
            model: page.suggestions
            WatchUpNextRow {
                x: page.up_next_x
                y: page.up_next_list_top + 102 * index
                width: page.up_next_width
                onActivated: page.suggestion_clicked(index)
                onChannel_requested: page.suggestion_channel_clicked(index)
                onFavorite_requested: page.suggestion_favorite_clicked(index)
                onMenu_requested: at => page.suggestion_more(index, at)
            }
        }
    }
}
