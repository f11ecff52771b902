// A failure message across the bottom of the window with a "Fermer" button; the panel grows upwards with the
// wrapped message and its bottom stays 16 above the window's bottom.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Rectangle {
    id: panel

    required property string message
    required property real window_width
    required property real window_height
    signal closed()

    x: 16
    width: window_width - 32
    height: Math.max(message_text.implicitHeight, 36) + 24
    y: window_height - height - 16
    radius: 10
    color: "#2C1C25"
    border.width: 1
    border.color: "#E78390"

    Text {
        id: message_text
        x: 12
        y: 12
        width: panel.width - 126
        height: panel.height - 24
        text: panel.message
        textFormat: Text.PlainText
        color: "#FFFFFF"
        wrapMode: Text.WordWrap
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: panel.message
    }
    Button {
        x: message_text.x + message_text.width + 12
        y: 12
        width: 90
        height: 36
        text: "Fermer"
        onClicked: panel.closed()
    }
}
