// "Nouveau" in the thumbnail's top-left corner.
pragma ComponentBehavior: Bound
import QtQuick

Rectangle {
    objectName: "new_badge"
    x: 6
    y: 6
    width: 64
    height: 20
    radius: 4
    color: "#55DEC5"

    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: "Nouveau"
        font.pixelSize: 11
        font.weight: 600
        color: "#06231F"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
