// The mint count pill in the upper-right corner of the header's bell ("99+" above 99).
pragma ComponentBehavior: Bound
import QtQuick

Rectangle {
    id: badge

    required property int count
    required property real button_width

    width: Math.max(label.implicitWidth + 8, 18)
    height: 18
    x: button_width - width - 2
    y: 2
    radius: 9
    color: "#55DEC5"

    Text {
        id: label
        x: (badge.width - implicitWidth) / 2
        y: (18 - implicitHeight) / 2
        text: badge.count > 99 ? "99+" : String(badge.count)
        textFormat: Text.PlainText
        font.pixelSize: 10
        font.weight: 600
        color: "#06231F"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
