// The picture of one video: its image over the built-in placeholder, cut to a 12-px rounded rectangle, and the
// overlay parts that come and go with the row and the host (ring, progress, live badge or duration, "Nouveau",
// heart). Only the heart takes clicks; every other click falls through to the host beneath.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Rectangle {
    id: thumb

    // The roles of the video shown, set by the host.
    required property var thumbnail  // QImage
    required property real progress
    required property bool live
    required property string duration
    required property bool favorite
    property bool highlighted: false
    property bool is_new: false
    property bool show_favorite: false
    signal favorite_clicked()

    color: "#171A20"
    radius: 12

    ThumbnailPicture {
        id: picture
        objectName: "thumbnail_picture"
        width: thumb.width
        height: thumb.height
        Accessible.role: Accessible.Graphic
    }
    // The row of a delegate being removed reads as undefined; the picture keeps its image until it goes.
    Binding {
        target: picture
        property: "image"
        value: thumb.thumbnail
        when: thumb.thumbnail !== undefined
        restoreMode: Binding.RestoreNone
    }
    Repeater {
        model: thumb.highlighted ? 1 : 0
        ThumbnailHighlightRing { width: thumb.width; height: thumb.height }
    }
    Repeater {
        model: thumb.progress > 0 ? 1 : 0
        ThumbnailProgressBar {
            thumb_width: thumb.width
            thumb_height: thumb.height
            progress: thumb.progress
        }
    }
    Repeater {
        model: thumb.live ? 1 : 0
        LiveBadge { thumb_width: thumb.width; thumb_height: thumb.height }
    }
    Repeater {
        model: !thumb.live && thumb.duration !== "" ? 1 : 0
        ThumbnailCornerLabel {
            thumb_width: thumb.width
            thumb_height: thumb.height
            text: thumb.duration
            above_progress: thumb.progress > 0
        }
    }
    Repeater {
        model: thumb.is_new ? 1 : 0
        NewBadge {}
    }
    Repeater {
        model: thumb.show_favorite ? 1 : 0
        FavouriteToggle {
            thumb_width: thumb.width
            favorite: thumb.favorite
            onClicked: thumb.favorite_clicked()
        }
    }
}
