// The picture of one video: its image, painted with the overlay parts that come and go with the row and the host
// (ring, progress, live badge or duration, "Nouveau", the heart on its disc). Only the heart's disc takes clicks;
// every other click goes on to the host.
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
    required favorite

    favorite_icon: thumb.favorite ? Icons.heart_filled : Icons.heart_outline
    // The painted badges are read as the picture's name, in their reading order; the heart, which has no action of
    // its own, as its description.
    Accessible.role: Accessible.Graphic
    Accessible.name: (thumb.is_new ? "Nouveau " : "") + (thumb.live ? "EN DIRECT" : thumb.duration)
    Accessible.description: thumb.show_favorite ? (thumb.favorite ? "Retirer des favoris" : "Ajouter aux favoris")
                                                : ""
}
