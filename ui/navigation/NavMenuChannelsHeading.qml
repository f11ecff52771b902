// The heading of a section of the navigation list ("Vous", "Abonnements").
pragma ComponentBehavior: Bound
import QtQuick

Text {
    height: 32
    textFormat: Text.PlainText
    font.pixelSize: 15
    font.weight: 600
    color: "#F3F5F7"
    verticalAlignment: Text.AlignVCenter
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
