// The page title above the history, favourites and channel-videos lists.
import QtQuick

Text {
    required property string title
    required property real side_inset

    x: side_inset
    y: 0
    height: 64
    text: title
    textFormat: Text.PlainText
    font.pixelSize: 24
    font.weight: 600
    color: "#F3F5F7"
    verticalAlignment: Text.AlignVCenter
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
