// A round channel picture: the logo covering the disc while `has_logo`, else the initial in white on `color`.
pragma ComponentBehavior: Bound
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

    Repeater {
        model: !disc.has_logo ? 1 : 0
        Text {
            anchors.centerIn: parent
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
    Repeater {
        model: disc.has_logo ? 1 : 0
        RoundImage {
            anchors.fill: parent
            image: disc.logo
            Accessible.role: Accessible.Graphic
        }
    }
}
