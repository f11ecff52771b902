// The pill text button: normal, primary (mint) or checked look, optional 18 × 18 icon, focus ring, and one
// `clicked` for a click, Return/Enter/Space while focused and the accessibility default action.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Rectangle {
    id: pill

    property string text: ""
    property string icon: ""
    property bool primary: false
    property bool checked: false
    signal clicked()

    readonly property bool has_icon: icon !== ""
    readonly property bool hovered: touch.containsMouse
    implicitWidth: Math.max(metrics.advanceWidth + (has_icon ? 52 : 32), 32)

    radius: height / 2
    color: !enabled ? "#1C2027"
        : primary ? (hovered ? "#84ECD9" : "#55DEC5")
        : checked ? "#2B4A46"
        : hovered ? "#2B303A" : "#21252D"
    // The focus ring: mint on the edge; on the mint fill of a primary button, a dark ring inside the edge.
    border.color: "#55DEC5"
    border.width: activeFocus && !primary ? 1 : 0
    activeFocusOnTab: enabled

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (pill.enabled) pill.clicked()

    function activate_by_key(event: KeyEvent) {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            pill.clicked()
            event.accepted = true
        } else {
            event.accepted = false
        }
    }
    Keys.onPressed: event => { if (pill.enabled) activate_by_key(event); else event.accepted = false }

    TextMetrics {
        id: metrics
        font: caption.font
        text: pill.text
    }

    // The side icon before a caption, or the centred icon of a button without caption.
    Repeater {
        model: pill.has_icon ? 1 : 0
        Icon {
            x: pill.text !== "" ? 14 : (pill.width - 18) / 2
            y: (pill.height - 18) / 2
            width: 18
            height: 18
            svg: pill.icon
            tint: pill.primary ? "#06231F" : "#F3F5F7"
        }
    }

    Text {
        id: caption
        x: pill.has_icon ? 38 : 12
        width: pill.width - x - 12
        height: pill.height
        text: pill.text
        textFormat: Text.PlainText
        font.pixelSize: 13
        font.weight: 600
        color: !pill.enabled ? "#6F7683" : pill.primary ? "#06231F" : "#F3F5F7"
        horizontalAlignment: pill.has_icon ? Text.AlignLeft : Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: pill.text
    }

    Repeater {
        model: pill.primary && pill.activeFocus ? 1 : 0
        Rectangle {
            objectName: "primary_focus_ring"
            x: 2
            y: 2
            width: pill.width - 4
            height: pill.height - 4
            radius: height / 2
            color: "transparent"
            border.color: "#06231F"
            border.width: 2
        }
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        enabled: pill.enabled
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            pill.forceActiveFocus()
            pill.clicked()
        }
    }
}
