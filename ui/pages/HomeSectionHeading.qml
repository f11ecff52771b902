// A home section heading: 20 px semi-bold, one line, vertically centred in its 36-px band.
pragma ComponentBehavior: Bound
import QtQuick

Text {
    textFormat: Text.PlainText
    height: 36
    font.pixelSize: 20
    font.weight: 600
    color: "#F3F5F7"
    verticalAlignment: Text.AlignVCenter
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
