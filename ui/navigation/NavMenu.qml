// The expanded navigation list: the six destinations, the heading "Vous", the followed channels between
// "Favoris" and "Réglages", and the closing note, at fixed cell positions in a vertical scroll view.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle
import Brisquelle.Core

Flickable {
    id: menu

    // The selection of "Accueil", "Abonnements", "Recherche", "Historique" and "Favoris".
    required property list<bool> selected_pages
    required property bool settings_selected
    required property int badge
    required property ChannelItemModel followed_channels
    signal navigate(int page)
    signal open_channel(string channel_id)

    readonly property int channel_count: channel_rows.count
    // Where the cells after the channel section start: each channel row adds 42, the section's divider and
    // heading 53 together.
    readonly property real tail_y: channel_count > 0 ? 316 + 42 * channel_count : 263
    readonly property real list_height: tail_y + 105
    readonly property real cell_width: width - 24

    contentWidth: width
    contentHeight: Math.max(height, list_height + 16)
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    VerticalScrollBar { objectName: "nav_scroll_bar"; view: menu }

    Item {
        objectName: "nav_list"
        x: 12
        y: 8
        width: menu.cell_width
        height: menu.contentHeight

        NavButton {
            objectName: "menu_home"
            width: menu.cell_width
            label: PageCaptions.text(Page.Home)
            icon: NavIcons.home
            selected_icon: NavIcons.home_filled
            selected: menu.selected_pages[0]
            onClicked: menu.navigate(Page.Home)
        }
        NavButton {
            objectName: "menu_subscriptions"
            y: 42
            width: menu.cell_width
            label: PageCaptions.text(Page.Subscriptions)
            icon: NavIcons.subscriptions
            selected_icon: NavIcons.subscriptions_filled
            selected: menu.selected_pages[1]
            badge_count: menu.badge
            onClicked: menu.navigate(Page.Subscriptions)
        }
        NavButton {
            objectName: "menu_search"
            y: 84
            width: menu.cell_width
            label: PageCaptions.text(Page.Search)
            icon: NavIcons.search
            selected_icon: NavIcons.search
            selected: menu.selected_pages[2]
            onClicked: menu.navigate(Page.Search)
        }
        NavMenuDivider { y: 126; width: menu.cell_width }
        NavMenuChannelsHeading { y: 145; width: menu.cell_width; text: "Vous" }
        NavButton {
            objectName: "menu_history"
            y: 179
            width: menu.cell_width
            label: PageCaptions.text(Page.History)
            icon: NavIcons.history
            selected_icon: NavIcons.history
            selected: menu.selected_pages[3]
            onClicked: menu.navigate(Page.History)
        }
        NavButton {
            objectName: "menu_favorites"
            y: 221
            width: menu.cell_width
            label: PageCaptions.text(Page.Favorites)
            icon: NavIcons.favorites
            selected_icon: NavIcons.favorites_filled
            selected: menu.selected_pages[4]
            onClicked: menu.navigate(Page.Favorites)
        }

        Repeater {
            model: menu.channel_count > 0 ? 1 : 0
            NavMenuDivider { objectName: "channels_divider"; y: 263; width: menu.cell_width }
        }
        Repeater {
            model: menu.channel_count > 0 ? 1 : 0
            NavMenuChannelsHeading {
                objectName: "channels_heading"
                y: 282
                width: menu.cell_width
                text: "Abonnements"
            }
        }
        Repeater {
            id: channel_rows
            model: menu.followed_channels
            delegate: NavChannelRow {
                objectName: "channel_row"
                y: 316 + 42 * index
                width: menu.cell_width
                onActivated: channel_id => menu.open_channel(channel_id)
            }
        }

        NavMenuDivider { objectName: "settings_divider"; y: menu.tail_y; width: menu.cell_width }
        NavButton {
            objectName: "menu_settings"
            y: menu.tail_y + 19
            width: menu.cell_width
            label: PageCaptions.text(Page.Settings)
            icon: NavIcons.settings
            selected_icon: NavIcons.settings
            selected: menu.settings_selected
            onClicked: menu.navigate(Page.Settings)
        }
        Text {
            objectName: "library_note"
            y: menu.tail_y + 61
            width: menu.cell_width
            height: 44
            text: "Votre bibliothèque reste sur ce PC."
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: "#6F7683"
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
