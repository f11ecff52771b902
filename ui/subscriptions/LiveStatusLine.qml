// The live section's one-line message under "En direct": "Recherche des directs…" while a check runs, else
// the message of the last check; top-left aligned and elided in its 32-px band.
pragma ComponentBehavior: Bound
import QtQuick

Text {
    required property bool busy
    required property string status

    height: 32
    text: busy ? "Recherche des directs…" : status
    textFormat: Text.PlainText
    font.pixelSize: 12
    color: "#A6ADB9"
    elide: Text.ElideRight
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
