// The picture of one video: its image, painted with the overlay parts that come and go with the row and the host
// (ring, progress, live badge or duration, "Nouveau"), and the heart over them. Only the heart takes clicks; every
// other click falls through to the host beneath.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

ThumbnailPicture {
    id: thumb

    // The roles of the video shown, set by the host.
    required image  // QImage
    required progress
    required live
    required duration
    required property bool favorite
    property bool show_favorite: false
    signal favorite_clicked()

    // The painted badges are read as the picture's name, in their reading order.
    Accessible.role: Accessible.Graphic
    Accessible.name: (thumb.is_new ? "Nouveau " : "") + (thumb.live ? "EN DIRECT" : thumb.duration)

    Repeater {
        model: thumb.show_favorite ? 1 : 0
        FavouriteToggle {
            thumb_width: thumb.width
            favorite: thumb.favorite
            onClicked: thumb.favorite_clicked()
        }
    }
}
