pragma ComponentBehavior: Bound
// The dark band along the top of the full-screen player, carrying the video's title. No input.
import QtQuick

Rectangle {
    id: band

    required property real player_width
    required property string title

    width: player_width
    height: 96
    gradient: Gradient {
        GradientStop { position: 0; color: "#B0000000" }
        GradientStop { position: 1; color: "#00000000" }
    }

    Text {
        objectName: "player_title_text"
        x: 24
        y: 18
        width: band.player_width - 48
        height: 28
        text: band.title
        textFormat: Text.PlainText
        color: "#FFFFFF"
        font.pixelSize: 18
        font.weight: 600
        elide: Text.ElideRight
        maximumLineCount: 1
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        Accessible.role: Accessible.StaticText
        Accessible.name: band.title
    }
}
