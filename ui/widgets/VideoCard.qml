// The tile of the video grids: a 16:9 thumbnail and, under it, the channel disc, the title on up to two lines,
// the channel name, a caption line (date or resume label in mint, else the views) and a more button. A view's
// delegate takes the roles of its row; a card inside a cell gets them from the cell.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

VideoTileItem {
    id: card

    required property string title
    required property string channel
    required property string views
    required property string initial
    required property color avatarColor
    required property bool hasLogo
    required property var logo  // QImage, null without a logo
    required property var thumbnail  // QImage
    required property real progress
    required property bool live
    required property string duration
    required property bool favorite
    property string date_text: ""
    property string resume_text: ""
    property bool is_new: false
    signal clicked()
    signal channel_clicked()
    signal favorite_clicked()
    signal more(point at)

    readonly property real thumbnail_height: width * 9 / 16
    readonly property bool accented: date_text !== "" || resume_text !== ""
    readonly property string caption: date_text !== "" ? date_text : resume_text !== "" ? resume_text : views
    height: thumbnail_height + 104
    Accessible.role: Accessible.Button
    Accessible.name: card.title + " — " + card.channel
    Accessible.onPressAction: if (!card.disabled) card.clicked()

    onKey_activated: card.clicked()
    // A click on the disc opens the channel.
    onPointer_clicked: at => {
        if (texts.on_disc(card.mapToItem(texts, at))) {
            card.channel_clicked()
        } else if (!card.disabled) {
            card.forceActiveFocus()
            card.clicked()
        }
    }
    VideoThumbnail {
        objectName: "card_thumbnail"
        width: card.width
        height: card.thumbnail_height
        image: card.thumbnail
        progress: card.progress
        live: card.live
        duration: card.duration
        favorite: card.favorite
        highlighted: card.hovered || card.activeFocus
        is_new: card.is_new
        show_favorite: card.hovered || card.favorite
        onFavorite_clicked: card.favorite_clicked()
    }
    // The channel's disc, and the title, channel and caption right of it, drawn in one item.
    VideoCardTexts {
        id: texts
        objectName: "card_texts"
        y: card.thumbnail_height + 12
        width: Math.max(card.width - 8, 1)
        height: 84
        title: card.title
        channel: card.channel
        caption: card.caption
        accented: card.accented
        disc_color: card.avatarColor
        initial: card.initial
        has_logo: card.hasLogo
        logo: card.logo
        Accessible.role: Accessible.StaticText
        Accessible.name: card.title
        // The channel is in the card's name.
        Accessible.description: card.caption
    }
    IconButton {
        objectName: "card_more"
        x: card.width - 28
        y: card.thumbnail_height + 8
        width: 28
        height: 28
        icon: Icons.more_dots
        icon_size: 18
        accessible_label: "Actions pour " + card.title
        onClicked: {
            const corner = mapToItem(null, 0, 0)
            card.more(Qt.point(corner.x, corner.y + 28))
        }
    }
}
