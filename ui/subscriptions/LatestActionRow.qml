// The row under "Dernières vidéos": "Marquer comme vues" at its preferred width (never below 32), then the
// feed refresh message, which takes what is left and elides (the whole text under the pointer).
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Item {
    id: row

    required property bool has_videos
    required property string status_text
    signal mark_all_seen()

    height: 32

    Button {
        id: seen_button
        objectName: "latest_mark_seen"
        width: Math.max(32, Math.min(implicitWidth, row.width))
        height: 32
        text: "Marquer comme vues"
        enabled: row.has_videos
        onClicked: row.mark_all_seen()
    }
    RowStatusText {
        objectName: "latest_status"
        x: seen_button.width + 8
        message: row.status_text
        available: row.width - x
    }
}
