// The number of videos at the right of the library page's header: its box ends 24 before the page column's right
// edge and its text is aligned to that end.
pragma ComponentBehavior: Bound
import QtQuick

Text {
    required property int count
    required property real page_area_width
    // Where the text starts.
    readonly property real text_left: x + width - contentWidth

    x: page_area_width - 120
    y: 8
    width: 96
    height: 48
    text: count + (count === 1 ? " vidéo" : " vidéos")
    textFormat: Text.PlainText
    font.pixelSize: 12
    color: "#A6ADB9"
    horizontalAlignment: Text.AlignRight
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
    maximumLineCount: 1
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
