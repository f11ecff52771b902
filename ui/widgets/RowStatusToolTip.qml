// The whole text of a cut row status, shown 400 ms after the pointer came over it; at most 480 wide.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic

ToolTip {
    id: whole_text

    objectName: "status_whole_text"
    delay: 400
    width: Math.min(implicitWidth, 480)
    contentItem: Text {
        text: whole_text.text
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: "#F3F5F7"
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        color: "#21252D"
        border.color: "#2C313B"
        radius: 6
    }
}
