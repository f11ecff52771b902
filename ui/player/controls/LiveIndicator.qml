pragma ComponentBehavior: Bound
// The live stream's dot and text in place of the time label: red "EN DIRECT" at the live edge, grey "Revenir au
// direct" more than 5 s behind it. A click asks for the live edge while the window can be sought.
import QtQuick

Item {
    id: indicator

    required property bool window_available
    required property real window_position
    required property real window_length
    required property bool started
    required property bool loading
    signal back_to_live()

    readonly property bool behind: window_available && window_position < window_length - 5
    readonly property bool clickable: window_available && started && !loading

    x: 206
    y: 28
    width: caption.implicitWidth + 32
    height: 24
    Accessible.role: Accessible.Button
    Accessible.name: "Revenir au direct"
    Accessible.onPressAction: if (indicator.clickable) indicator.back_to_live()

    Rectangle {
        objectName: "live_dot"
        y: 8
        width: 8
        height: 8
        radius: 4
        color: indicator.behind ? "#6F7683" : "#FF4D4D"
    }

    Text {
        id: caption
        objectName: "live_text"
        x: 14
        height: 24
        text: indicator.behind ? "Revenir au direct" : "EN DIRECT"
        textFormat: Text.PlainText
        color: "#FFFFFF"
        font.pixelSize: 13
        font.weight: Font.DemiBold
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    MouseArea {
        anchors.fill: parent
        enabled: indicator.clickable
        cursorShape: Qt.PointingHandCursor
        onClicked: indicator.back_to_live()
    }
}
