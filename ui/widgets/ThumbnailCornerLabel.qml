// The duration in the thumbnail's bottom-right corner, hugging its text, lifted clear of the progress bar.
pragma ComponentBehavior: Bound
import QtQuick

Rectangle {
    id: label

    required property real thumb_width
    required property real thumb_height
    required property string text
    required property bool above_progress

    objectName: "duration_label"
    width: Math.min(thumb_width - 12, metrics.advanceWidth + 10)
    height: 20
    x: thumb_width - width - 6
    y: thumb_height - 20 - (above_progress ? 10 : 6)
    radius: 4
    color: "#CC000000"

    TextMetrics {
        id: metrics
        font: caption.font
        text: label.text
    }
    Text {
        id: caption
        x: 5
        width: label.width - 10
        height: 20
        text: label.text
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: 600
        color: "#FFFFFF"
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: label.text
    }
}
