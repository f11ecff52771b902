// The mint count pill of a navigation entry: above the icon's upper right in the rail, at the row's right end
// in the list; "99+" above 99. Its entry's touch area lies over it.
pragma ComponentBehavior: Bound
import QtQuick

Rectangle {
    id: badge

    required property int count
    required property bool stacked
    required property real button_width

    x: stacked ? button_width / 2 + 2 : button_width - 36
    y: 10
    width: 26
    height: 20
    radius: 10
    color: "#55DEC5"

    Text {
        objectName: "badge_text"
        x: (26 - implicitWidth) / 2
        y: (20 - implicitHeight) / 2
        text: badge.count > 99 ? "99+" : String(badge.count)
        textFormat: Text.PlainText
        font.pixelSize: 11
        font.weight: 600
        color: "#06231F"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
