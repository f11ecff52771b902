// "EN DIRECT" in the thumbnail's bottom-right corner.
pragma ComponentBehavior: Bound
import QtQuick

Rectangle {
    required property real thumb_width
    required property real thumb_height

    objectName: "live_badge"
    x: thumb_width - 82
    y: thumb_height - 26
    width: 76
    height: 20
    radius: 4
    color: "#C62828"

    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: "EN DIRECT"
        font.pixelSize: 11
        font.weight: 600
        color: "#FFFFFF"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
