// The message at the end of a row of buttons: as wide as its text, at most `available` (what the buttons leave),
// elided beyond; while it is cut, the pointer over it shows the whole text.
pragma ComponentBehavior: Bound
import QtQuick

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
    // The tool tip is made the first time the pointer comes over a cut text: the toolkit's controls are loaded
    // then, not with the window.
    readonly property bool tip_wanted: hover.hovered && status.truncated
    property var whole_text: null
    onTip_wantedChanged: {
        if (!status.tip_wanted || status.whole_text !== null) return
        const tip = Qt.createComponent("RowStatusToolTip.qml").createObject(status, { text: status.message })
        tip.text = Qt.binding(() => status.message)
        tip.visible = Qt.binding(() => status.tip_wanted)
        status.whole_text = tip
    }
}
