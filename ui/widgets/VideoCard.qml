// The tile of the video grids: a 16:9 thumbnail and, under it, the channel disc, the title on up to two lines,
// the channel name, a caption line (date or resume label in mint, else the views) and a more button. A view's
// delegate takes the roles of its row; a card inside a cell gets them from the cell. The card draws its thumbnail
// and texts itself; the card reads as one button, whose description says what they show.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

VideoCardItem {
    id: card

    favorite_icon: card.favorite ? Icons.heart_filled : Icons.heart_outline

    Accessible.role: Accessible.Button
    Accessible.name: card.title + " — " + card.channel
    Accessible.description: card.shown_details
    Accessible.onPressAction: if (!card.disabled) card.clicked()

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
