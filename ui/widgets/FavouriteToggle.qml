// The heart in the thumbnail's top-right corner: pointer only (no focus, no keys, no accessibility action).
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Rectangle {
    id: heart

    required property real thumb_width
    required property bool favorite
    signal clicked()

    objectName: "favourite_toggle"
    x: thumb_width - 38
    y: 6
    width: 32
    height: 32
    radius: 16
    color: touch.containsMouse ? "#E0000000" : "#A0000000"
    Accessible.role: Accessible.Button
    Accessible.name: favorite ? "Retirer des favoris" : "Ajouter aux favoris"

    Icon {
        x: 7
        y: 7
        width: 18
        height: 18
        svg: heart.favorite ? Icons.heart_filled : Icons.heart_outline
        tint: heart.favorite ? "#55DEC5" : "#FFFFFF"
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: heart.clicked()
    }
}
