// One chip of the discover row: a rounded label, mint while it stands for what is shown.
pragma ComponentBehavior: Bound
import QtQuick

Rectangle {
    id: chip

    required property int index
    required property string label
    required property bool selected
    signal clicked()

    objectName: "discover_chip"
    width: metrics.advanceWidth + 24
    height: 32
    radius: 8
    color: selected ? "#55DEC5" : touch.containsMouse ? "#2B303A" : "#21252D"

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: chip.clicked()

    TextMetrics {
        id: metrics
        font: caption.font
        text: chip.label
    }

    Text {
        id: caption
        x: (chip.width - width) / 2
        y: (32 - height) / 2
        text: chip.label
        textFormat: Text.PlainText
        font.pixelSize: 14
        font.weight: 600
        color: chip.selected ? "#06231F" : "#F3F5F7"
        Accessible.role: Accessible.StaticText
        Accessible.name: chip.label
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.clicked()
    }
}
