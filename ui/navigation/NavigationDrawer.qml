// The overlay navigation of narrow windows and of the watch page: a scrim over the whole window and a 240-px
// panel with the header's left part and the expanded list. Any choice closes it before it is passed on.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle
import Brisquelle.Core

Rectangle {
    id: drawer

    required property MainWindow mainWindow
    required property real window_width
    required property real window_height
    required property bool navigation_hidden

    function close() { mainWindow.navigation_drawer_open = false }

    width: window_width
    height: window_height
    color: "#90000000"

    MouseArea {
        objectName: "drawer_scrim_touch"
        anchors.fill: parent
        onClicked: drawer.close()
    }

    Rectangle {
        objectName: "drawer_panel"
        width: 240
        height: drawer.window_height
        color: "#0E1014"

        IconButton {
            objectName: "drawer_menu_button"
            x: 16
            y: 8
            icon: Icons.menu
            accessible_label: "Fermer le menu"
            onClicked: drawer.close()
        }
        Icon {
            x: 64
            y: 14
            width: 28
            height: 28
            svg: Icons.emblem
            tinted: false
        }
        Text {
            x: 98
            height: 56
            text: "Brisquelle"
            textFormat: Text.PlainText
            font.pixelSize: 19
            font.weight: 600
            color: "#F3F5F7"
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        NavigationPanel {
            objectName: "drawer_navigation_panel"
            y: 56
            width: 240
            height: drawer.window_height - 56
            current_page: drawer.mainWindow.current_page
            settings_selected: drawer.mainWindow.settings_open
            navigation_hidden: drawer.navigation_hidden
            subscriptions_badge: drawer.mainWindow.news_count
            followed_channels: drawer.mainWindow.followed_channels
            // The drawer closes first; it is released only after this handler has returned.
            onNavigate: page => {
                const window = drawer.mainWindow
                drawer.close()
                window.navigate(page)
            }
            onOpen_channel: channel_id => {
                const window = drawer.mainWindow
                drawer.close()
                window.view_channel_videos(channel_id)
            }
        }
    }
}
