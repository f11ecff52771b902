// The engine card's button that returns to the previously installed engine version.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Button {
    height: 36
    text: "Revenir à la version précédente"
}
