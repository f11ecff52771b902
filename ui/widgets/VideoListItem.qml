// One video as a horizontal row: thumbnail on the left, title and secondary lines right of it, a more button at
// the top right. The normal form adds the channel avatar and, from a 150-px thumbnail height, the description;
// the compact form packs title, channel and views into a small thumbnail's height. Its host sets the roles of
// the video. The row draws its thumbnail, texts and more button itself, and reads as one button, whose description
// says what they show.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

VideoRowItem {
    id: row

    favorite_icon: row.favorite ? Icons.heart_filled : Icons.heart_outline
    more_icon: Icons.more_dots
}
