// The settings page's host slot, placed in the page area while "Réglages" is open.
import QtQuick
import Brisquelle.Core

Item {
    required property MainWindow mainWindow
}
