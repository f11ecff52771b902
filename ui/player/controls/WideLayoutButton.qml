pragma ComponentBehavior: Bound
// Switches the watch page between its default and its wide layout; its label names the layout a click leads to.
import QtQuick
import Brisquelle

ControlsBarButton {
    required property bool wide_layout

    icon: Icons.stroke(2.2, "M3 7h18v10H3z")
    accessible_label: wide_layout ? "Vue par défaut" : "Mode cinéma"
}
