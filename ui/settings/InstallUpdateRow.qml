// The engine card's button that installs the update found by the last check.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Button {
    height: 36
    text: "Installer la mise à jour"
    primary: true
}
