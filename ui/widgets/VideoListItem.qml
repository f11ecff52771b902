// One video as a horizontal row: thumbnail on the left, title and secondary lines right of it, a more button at
// the top right. The normal form adds the channel avatar and, from a 150-px thumbnail height, the description;
// the compact form packs title, channel and views into a small thumbnail's height. Its host sets the roles of
// the video. The row draws its thumbnail and texts itself; the row reads as one button, whose description says
// what they show.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

VideoRowItem {
    id: row

    favorite_icon: row.favorite ? Icons.heart_filled : Icons.heart_outline

    Accessible.role: Accessible.Button
    Accessible.name: row.title + " — " + row.channel
    Accessible.description: row.shown_details
    Accessible.onPressAction: if (!row.disabled) row.clicked()

    IconButton {
        objectName: "row_more"
        x: row.width - 32
        y: -2
        width: 32
        height: 32
        icon: Icons.more_dots
        icon_size: 20
        accessible_label: "Actions pour " + row.title
        onClicked: {
            const corner = mapToItem(null, 0, 0)
            row.more(Qt.point(corner.x, corner.y + 32))
        }
    }
}
