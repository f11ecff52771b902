// The news section's action row: "Actualiser", "Tout marquer comme vu", "Mes chaînes" and the refresh message,
// 8 apart from the left; when the row is too narrow the cells shrink evenly, buttons not below 32.
import QtQuick
import Brisquelle

Item {
    id: bar

    required property bool refresh_busy
    required property bool has_subscriptions
    required property bool has_news
    required property string status_text
    signal refresh()
    signal mark_all_seen()
    signal open_subscriptions()

    readonly property real preferred_sum: refresh_button.implicitWidth + seen_button.implicitWidth
        + channels_button.implicitWidth + (status_text === "" ? 0 : metrics.advanceWidth)
    // What each cell gives up when the preferred widths and the three gaps do not fit.
    readonly property real shrink: Math.max(0, (preferred_sum + 24 - width) / 4)

    height: 32

    TextMetrics {
        id: metrics
        font: status.font
        text: bar.status_text
    }
    Button {
        id: refresh_button
        objectName: "news_refresh"
        width: Math.max(32, implicitWidth - bar.shrink)
        height: 32
        text: bar.refresh_busy ? "Actualisation…" : "Actualiser"
        enabled: !bar.refresh_busy && bar.has_subscriptions
        onClicked: bar.refresh()
    }
    Button {
        id: seen_button
        objectName: "news_mark_seen"
        x: refresh_button.x + refresh_button.width + 8
        width: Math.max(32, implicitWidth - bar.shrink)
        height: 32
        text: "Tout marquer comme vu"
        enabled: bar.has_news
        onClicked: bar.mark_all_seen()
    }
    Button {
        id: channels_button
        objectName: "news_channels"
        x: seen_button.x + seen_button.width + 8
        width: Math.max(32, implicitWidth - bar.shrink)
        height: 32
        text: "Mes chaînes"
        onClicked: bar.open_subscriptions()
    }
    Text {
        id: status
        objectName: "news_status"
        x: channels_button.x + channels_button.width + 8
        width: Math.max(0, Math.min(bar.width - x, metrics.advanceWidth))
        height: 32
        text: bar.status_text
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: "#A6ADB9"
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: bar.status_text
    }
}
