// The row of discover chips along the top of the page area on "Accueil" and "Recherche"; chips that do not fit
// are cut at the page area's right edge.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle.Core

Item {
    id: bar

    required property MainWindow mainWindow
    required property real window_width
    required property real content_width

    readonly property real margin: window_width < 720 ? 12 : 24
    x: margin
    y: 0
    width: content_width - margin
    height: 56
    clip: true

    Row {
        y: 12
        width: bar.width
        height: 32
        spacing: 12

        Repeater {
            model: bar.mainWindow.discover_chips
            delegate: DiscoverChipButton {
                selected: bar.mainWindow.current_page === Page.Home ? index === 0
                    : index === bar.mainWindow.selected_discover_chip
                onClicked: bar.mainWindow.discover_chip_chosen(index)
            }
        }
    }
}
