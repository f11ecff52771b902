// The details column under the player: the title (two lines at most, then "…"), the channel row and the
// information card, stacked from the top 12 px apart. `preferred_height` is what the page lays out below.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Item {
    id: details

    property string title: ""
    property string channel: ""
    property string followers: ""
    property string meta: ""
    property string description: ""
    property bool description_expanded: false
    property var avatar
    property bool has_avatar: false
    property string channel_initial: ""
    property color channel_color: "transparent"
    property bool favorite: false
    property bool channel_followed: false
    property bool follow_busy: false

    signal description_toggled()
    signal channel_clicked()
    signal subscribe_clicked()
    signal favorite_clicked()
    signal copy_link_clicked()

    readonly property real title_height: Math.min(title_text.implicitHeight, 58)
    readonly property real preferred_height: title_height + 12 + 44 + 12 + card.height

    Text {
        id: title_text
        objectName: "watch_title"
        width: details.width
        height: details.title_height
        text: details.title
        textFormat: Text.PlainText
        color: "#F3F5F7"
        font.pixelSize: 20
        font.weight: 600
        wrapMode: Text.WordWrap
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: details.title
    }
    WatchChannelRow {
        objectName: "watch_channel_row"
        y: details.title_height + 12
        width: details.width
        channel: details.channel
        followers: details.followers
        avatar: details.avatar
        has_avatar: details.has_avatar
        channel_initial: details.channel_initial
        channel_color: details.channel_color
        favorite: details.favorite
        channel_followed: details.channel_followed
        follow_busy: details.follow_busy
        onChannel_clicked: details.channel_clicked()
        onSubscribe_clicked: details.subscribe_clicked()
        onFavorite_clicked: details.favorite_clicked()
        onCopy_link_clicked: details.copy_link_clicked()
    }
    WatchInfoCard {
        id: card
        objectName: "watch_info_card"
        y: details.title_height + 68
        width: details.width
        meta: details.meta
        description: details.description
        expanded: details.description_expanded
        onToggled: details.description_toggled()
    }
}
