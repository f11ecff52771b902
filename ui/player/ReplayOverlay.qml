pragma ComponentBehavior: Bound
// The dark disc in the middle of the player once the video has ended (or failed to start), with its replay
// button. The disc itself takes no input: a click on its ring reaches the video underneath.
import QtQuick
import Brisquelle

Rectangle {
    id: overlay

    required property real player_width
    required property real player_height
    signal replay()

    x: (player_width - 64) / 2
    y: (player_height - 64) / 2
    width: 64
    height: 64
    radius: 32
    color: "#B0000000"

    IconButton {
        objectName: "replay_button"
        x: 12
        y: 12
        accessible_label: "Relire la vidéo"
        icon: "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path fill=\"#fff\" "
            + "d=\"M12 5V1.500L7 6l5 4.500V7a6 6 0 1 1-6 6H4a8 8 0 1 0 8-8z\"/></svg>"
        onClicked: overlay.replay()
    }
}
