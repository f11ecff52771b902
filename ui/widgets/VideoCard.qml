// The tile of the video grids: a 16:9 thumbnail and, under it, the channel disc, the title on up to two lines,
// the channel name, a caption line (date or resume label in mint, else the views) and a more button. A view's
// delegate takes the roles of its row; a card inside a cell gets them from the cell. The card draws its thumbnail,
// texts and more button itself, and reads as one button, whose description says what they show.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

VideoCardItem {
    id: card

    favorite_icon: card.favorite ? Icons.heart_filled : Icons.heart_outline
    more_icon: Icons.more_dots
}
