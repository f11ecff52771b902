// The compact navigation rail: five stacked entries of 74 from the top of a 72-px column.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle
import Brisquelle.Core

Item {
    id: rail

    required property real panel_width
    required property real panel_height
    // The selection of "Accueil", "Abonnements", "Recherche", "Historique" and "Favoris".
    required property list<bool> selected_pages
    required property int badge
    signal navigate(int page)

    x: 4
    y: 4
    width: panel_width - 8
    height: panel_height

    Repeater {
        model: [
            { page: Page.Home, icon: NavIcons.home, selected_icon: NavIcons.home_filled },
            { page: Page.Subscriptions, icon: NavIcons.subscriptions, selected_icon: NavIcons.subscriptions_filled },
            { page: Page.Search, icon: NavIcons.search, selected_icon: NavIcons.search },
            { page: Page.History, icon: NavIcons.history, selected_icon: NavIcons.history },
            { page: Page.Favorites, icon: NavIcons.favorites, selected_icon: NavIcons.favorites_filled }
        ]
        delegate: NavButton {
            required property var modelData
            required property int index
            objectName: "rail_entry"
            y: 74 * index
            width: rail.width
            stacked: true
            label: PageCaptions.text(modelData.page)
            icon: modelData.icon
            selected_icon: modelData.selected_icon
            selected: rail.selected_pages[index]
            badge_count: index === 1 ? rail.badge : 0
            onClicked: rail.navigate(modelData.page)
        }
    }
}
