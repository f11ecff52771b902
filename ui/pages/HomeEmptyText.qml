// The empty text of a home section, word-wrapped at the top left of its 60-px band.
pragma ComponentBehavior: Bound
import QtQuick

Text {
    textFormat: Text.PlainText
    height: 60
    color: "#A6ADB9"
    wrapMode: Text.WordWrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
