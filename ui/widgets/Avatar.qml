// A round channel picture: the logo covering the disc while `has_logo`, else the initial in white on `color`.
import QtQuick
import Brisquelle

Rectangle {
    id: disc

    property string initial: ""
    property var logo
    property bool has_logo: false

    color: "#21252D"
    radius: width / 2
    // A rectangular clip: the letter is the only thing that can overflow, and only on its left and right.
    clip: true

    Loader {
        active: !disc.has_logo
        anchors.centerIn: parent
        sourceComponent: Text {
            text: disc.initial
            textFormat: Text.PlainText
            font.pixelSize: disc.width * 0.42
            font.weight: 600
            color: "#FFFFFF"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: disc.initial
        }
    }
    Loader {
        active: disc.has_logo
        anchors.fill: parent
        sourceComponent: RoundImage {
            image: disc.logo
            Accessible.role: Accessible.Graphic
        }
    }
}
