// The page title above the history, favourites and channel-videos pages: one line from the page column's inset,
// elided at its end before it meets the count's text.
pragma ComponentBehavior: Bound
import QtQuick

Text {
    required property string title
    required property real side_inset
    required property real page_area_width
    // Where the count's text starts, in the page column's coordinates.
    required property real count_left

    x: side_inset
    y: 8
    width: Math.max(0, Math.min(page_area_width - 2 * side_inset - 90, count_left - 12 - side_inset))
    height: 48
    text: title
    textFormat: Text.PlainText
    font.pixelSize: 26
    font.weight: 600
    color: "#F3F5F7"
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
    maximumLineCount: 1
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
