// A short notice near the bottom left corner, as wide as its text plus 16 on each side; it takes no input.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Item {
    id: toast

    required property string notice
    required property real window_width
    required property real window_height

    readonly property real preferred: metrics.advanceWidth
    x: 16
    y: window_height - 60
    width: isNaN(preferred) ? window_width - 32 : Math.min(window_width - 32, preferred + 32)
    height: 44

    TextMetrics {
        id: metrics
        font: label.font
        text: toast.notice
    }

    BoxShadow {
        x: -blur
        y: -blur
        width: toast.width + 2 * blur
        height: toast.height + 2 * blur
        blur: 12
        radius: 8
        color: "#80000000"
    }
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: "#21252D"

        Text {
            id: label
            x: 16
            width: toast.width - 32
            height: 44
            text: toast.notice
            textFormat: Text.PlainText
            color: "#F3F5F7"
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: toast.notice
        }
    }
}
