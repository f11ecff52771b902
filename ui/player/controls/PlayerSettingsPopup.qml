// The settings popup of the player: its inputs and choices. The popup places itself in the player's lower
// right corner.
import QtQuick
import Brisquelle.Core

Item {
    id: popup

    required property real player_width
    required property real player_height
    required property LabelListModel quality_labels
    required property int selected_quality
    required property string render_size_text
    required property real speed
    property int page: 0

    signal quality_chosen(string label)
    signal speed_chosen(real factor)
    signal closed()

    readonly property real content_height: page === 0 ? 108 : page === 1 ? 36 * quality_labels.count : 36 * 8
    x: player_width - 272
    height: Math.min(player_height - 80, content_height + 12)
    y: Math.max(player_height - height - 72, 8)
    width: 260

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "#E814171C"
    }
    // Clicks on the panel never reach the video underneath.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
    }
}
