// The row under "Dernières vidéos": "Marquer comme vues" at its preferred width (never below 32), then the
// feed refresh message, which takes what is left and elides.
import QtQuick
import Brisquelle

Item {
    id: row

    required property bool has_videos
    required property string status_text
    signal mark_all_seen()

    height: 32

    TextMetrics {
        id: metrics
        font: status.font
        text: row.status_text
    }
    Button {
        id: seen_button
        objectName: "latest_mark_seen"
        width: Math.max(32, Math.min(implicitWidth, row.width))
        height: 32
        text: "Marquer comme vues"
        enabled: row.has_videos
        onClicked: row.mark_all_seen()
    }
    Text {
        id: status
        objectName: "latest_status"
        x: seen_button.width + 8
        width: Math.max(0, Math.min(row.width - x, metrics.advanceWidth))
        height: 32
        text: row.status_text
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: "#A6ADB9"
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: row.status_text
    }
}
