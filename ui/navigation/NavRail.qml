// The compact navigation rail: five stacked entries of 74 from the top of a 72-px column.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Item {
    id: rail

    required property real panel_width
    required property real panel_height
    // The selection of "Accueil", "Abonnements", "Recherche", "Historique" and "Favoris".
    required property list<bool> selected_pages
    required property int badge
    signal navigate(string title)

    x: 4
    y: 4
    width: panel_width - 8
    height: panel_height

    Repeater {
        model: [
            { title: "Accueil", icon: NavIcons.home, selected_icon: NavIcons.home_filled },
            { title: "Abonnements", icon: NavIcons.subscriptions, selected_icon: NavIcons.subscriptions_filled },
            { title: "Recherche", icon: NavIcons.search, selected_icon: NavIcons.search },
            { title: "Historique", icon: NavIcons.history, selected_icon: NavIcons.history },
            { title: "Favoris", icon: NavIcons.favorites, selected_icon: NavIcons.favorites_filled }
        ]
        delegate: NavButton {
            required property var modelData
            required property int index
            objectName: "rail_entry"
            y: 74 * index
            width: rail.width
            stacked: true
            label: modelData.title
            icon: modelData.icon
            selected_icon: modelData.selected_icon
            selected: rail.selected_pages[index]
            badge_count: index === 1 ? rail.badge : 0
            onClicked: rail.navigate(label)
        }
    }
}
