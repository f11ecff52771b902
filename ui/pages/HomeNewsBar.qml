// The news section's action row: "Actualiser", "Tout marquer comme vu", "Mes chaînes" and the refresh message,
// 8 apart from the left. The message gives way first: it takes what the buttons leave and elides (the whole text
// under the pointer); only a row narrower than the three buttons shrinks them, evenly and not below 32.
pragma ComponentBehavior: Bound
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

    readonly property real buttons_width: refresh_button.implicitWidth + seen_button.implicitWidth
        + channels_button.implicitWidth + 16
    readonly property real shrink: Math.max(0, (buttons_width - width) / 3)

    height: 32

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
    RowStatusText {
        objectName: "news_status"
        x: channels_button.x + channels_button.width + 8
        message: bar.status_text
        available: bar.width - x
    }
}
