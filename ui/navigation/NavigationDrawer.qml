// The navigation drawer's host slot, shown over the window while it is open.
import QtQuick
import Brisquelle.Core

Item {
    required property MainWindow mainWindow
}
