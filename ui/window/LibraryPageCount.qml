// The number of videos beside the library page's title.
import QtQuick

Text {
    required property int count
    required property real title_right

    x: title_right + 12
    y: 0
    height: 64
    text: count + (count === 1 ? " vidéo" : " vidéos")
    textFormat: Text.PlainText
    color: "#A6ADB9"
    verticalAlignment: Text.AlignVCenter
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
