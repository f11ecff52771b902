// The message at the end of a row of buttons: as wide as its text, at most `available` (what the buttons leave),
// elided beyond; while it is cut, the pointer over it shows the whole text.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic

Text {
    id: status

    required property string message
    required property real available

    width: Math.max(0, Math.min(available, metrics.advanceWidth))
    height: 32
    text: message
    textFormat: Text.PlainText
    font.pixelSize: 12
    color: "#A6ADB9"
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
    Accessible.role: Accessible.StaticText
    Accessible.name: message

    TextMetrics {
        id: metrics
        font: status.font
        text: status.message
    }
    HoverHandler {
        id: hover
    }
    ToolTip {
        id: whole_text
        objectName: "status_whole_text"
        visible: hover.hovered && status.truncated
        delay: 400
        width: Math.min(implicitWidth, 480)
        text: status.message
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
}
