// The 56-px header: menu button, brand (logo and title, a link to "Accueil"), search area, news and settings
// buttons, and the loading shimmer along its bottom edge.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle
import Brisquelle.Core

Rectangle {
    id: header

    required property MainWindow mainWindow
    required property WindowLayout layout
    required property real clock_ms
    signal menu_clicked()

    // Runs the header search: the query exactly as typed, unless a search already runs.
    function submit_search() {
        if (!mainWindow.search_busy) mainWindow.search_requested(search_box.text)
    }
    // The search button: the search, then the focus to the query field.
    function search_button_activated() {
        if (mainWindow.search_busy) return
        submit_search()
        search_box.focus_field()
    }

    width: layout.window_width
    height: 56
    color: "#0E1014"

    IconButton {
        objectName: "menu_button"
        x: 16
        y: 8
        icon: Icons.menu
        accessible_label: "Menu de navigation"
        onClicked: header.menu_clicked()
    }

    Item {
        objectName: "brand"
        x: 64
        width: header.layout.brand_width
        height: 56
        // A button to a screen reader, with no default action of its own: the pointer's click navigates.
        Accessible.role: Accessible.Button
        Accessible.name: "Brisquelle — Accueil"

        Icon {
            y: 14
            width: 28
            height: 28
            svg: Icons.emblem
            tinted: false
        }
        Repeater {
            model: header.layout.window_width >= 760 ? 1 : 0
            BrandTitle { objectName: "brand_title" }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: header.mainWindow.navigate(Page.Home)
        }
    }

    Item {
        objectName: "search_area"
        x: header.layout.search_field_x
        y: 8
        width: header.layout.search_field_width
        height: 40

        SearchBox {
            id: search_box
            objectName: "search_box"
            width: header.layout.search_field_width - 56
            height: 40
            onSubmitted: header.submit_search()
        }
        Rectangle {
            objectName: "search_button"
            x: header.layout.search_field_width - 64
            width: 64
            height: 40
            radius: 20
            border.width: 1
            border.color: "#2C313B"
            color: search_touch.containsMouse ? "#2B303A" : "#21252D"
            // Disabled while a search runs, its touch area with it; no default action of its own.
            enabled: !header.mainWindow.search_busy
            Accessible.role: Accessible.Button
            Accessible.name: header.mainWindow.search_busy ? "Recherche en cours" : "Rechercher"

            Icon {
                x: 22
                y: 10
                width: 20
                height: 20
                svg: Icons.magnifier
                tint: header.mainWindow.search_busy ? "#6F7683" : "#F3F5F7"
            }
            MouseArea {
                id: search_touch
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: header.search_button_activated()
            }
        }
    }

    IconButton {
        id: bell
        objectName: "news_button"

        property int badge_count: header.mainWindow.news_count

        x: header.layout.window_width - 96
        y: 8
        icon: Icons.bell
        accessible_label: "Nouveautés de vos abonnements"
        onClicked: header.mainWindow.navigate(Page.Subscriptions)

        Repeater {
            model: bell.badge_count > 0 ? 1 : 0
            IconButtonBadge { objectName: "icon_button_badge"; count: bell.badge_count; button_width: bell.width }
        }
    }
    IconButton {
        objectName: "settings_button"
        x: header.layout.window_width - 52
        y: 8
        icon: Icons.gear
        accessible_label: PageCaptions.text(Page.Settings)
        onClicked: header.mainWindow.navigate(Page.Settings)
    }

    Repeater {
        model: header.layout.background_busy ? 1 : 0
        LoadingShimmer {
            objectName: "loading_shimmer"
            window_width: header.layout.window_width
            clock_ms: header.clock_ms
        }
    }
}
