// The watch-progress bar along the thumbnail's bottom edge; its corners follow the thumbnail's outline.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

ThumbnailBar {
    required property real thumb_width
    required property real thumb_height

    objectName: "progress_bar"
    y: thumb_height - 4
    width: thumb_width
    height: 4
    outline_height: thumb_height
}
