// The subscriptions message: one mint line at the bottom of the page area, above the load-more room.
pragma ComponentBehavior: Bound
import QtQuick

Text {
    required property string message
    required property real window_width
    required property real window_height
    required property real content_width
    required property real load_more_row_height

    x: window_width < 720 ? 12 : 24
    y: (window_height - 56) - load_more_row_height - 24
    width: content_width - (window_width < 720 ? 24 : 48)
    height: 24
    text: message
    textFormat: Text.PlainText
    font.pixelSize: 12
    color: "#55DEC5"
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
    Accessible.role: Accessible.StaticText
    Accessible.name: message
}
