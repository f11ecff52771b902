// A secondary video text (channel, views, description, date): 12 px, muted, plain, elided.
pragma ComponentBehavior: Bound
import QtQuick

Text {
    height: 18
    textFormat: Text.PlainText
    font.pixelSize: 12
    color: "#A6ADB9"
    elide: Text.ElideRight
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
