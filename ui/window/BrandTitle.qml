// The product name beside the header's logo, on windows at least 760 wide.
pragma ComponentBehavior: Bound
import QtQuick

Text {
    x: 34
    y: 0
    height: 56
    text: "Brisquelle"
    textFormat: Text.PlainText
    font.pixelSize: 19
    font.weight: 600
    color: "#F3F5F7"
    verticalAlignment: Text.AlignVCenter
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
