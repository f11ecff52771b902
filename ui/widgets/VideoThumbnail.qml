// The picture of one video: its image over the built-in placeholder, cut to a 12-px rounded rectangle, and the
// overlay parts that come and go with the row and the host (ring, progress, live badge or duration, "Nouveau",
// heart). Only the heart takes clicks; every other click falls through to the host beneath.
import QtQuick
import Brisquelle

Rectangle {
    id: thumb

    // A model row object (roles thumbnail, progress, live, duration, favorite); null shows the placeholder.
    property var item: null
    property bool highlighted: false
    property bool is_new: false
    property bool show_favorite: false
    signal favorite_clicked()

    readonly property real progress: item ? Number(item.progress) : 0
    readonly property bool live: item ? Boolean(item.live) : false
    readonly property string duration: item && item.duration ? String(item.duration) : ""
    readonly property bool favorite: item ? Boolean(item.favorite) : false

    color: "#171A20"
    radius: 12

    ThumbnailPicture {
        id: picture
        objectName: "thumbnail_picture"
        width: thumb.width
        height: thumb.height
        Accessible.role: Accessible.Graphic
    }
    Binding {
        target: picture
        property: "image"
        value: thumb.item ? thumb.item.thumbnail : null
        when: thumb.item !== null
        restoreMode: Binding.RestoreNone
    }
    Loader {
        active: thumb.highlighted
        sourceComponent: ThumbnailHighlightRing { width: thumb.width; height: thumb.height }
    }
    Loader {
        active: thumb.progress > 0
        sourceComponent: ThumbnailProgressBar {
            thumb_width: thumb.width
            thumb_height: thumb.height
            progress: thumb.progress
        }
    }
    Loader {
        active: thumb.live
        sourceComponent: LiveBadge { thumb_width: thumb.width; thumb_height: thumb.height }
    }
    Loader {
        active: !thumb.live && thumb.duration !== ""
        sourceComponent: ThumbnailCornerLabel {
            thumb_width: thumb.width
            thumb_height: thumb.height
            text: thumb.duration
            above_progress: thumb.progress > 0
        }
    }
    Loader {
        active: thumb.is_new
        sourceComponent: NewBadge {}
    }
    Loader {
        active: thumb.show_favorite
        sourceComponent: FavouriteToggle {
            thumb_width: thumb.width
            favorite: thumb.favorite
            onClicked: thumb.favorite_clicked()
        }
    }
}
