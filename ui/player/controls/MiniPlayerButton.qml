pragma ComponentBehavior: Bound
// Sends the player to the mini-player.
import QtQuick
import Brisquelle

ControlsBarButton {
    icon: Icons.stroke(1.9, "M3 5h18v14H3zM12.500 12.500h6v4.500h-6z")
    accessible_label: "Mini-lecteur"
}
