// The action menu of one video, a popup of the window at (menu_x, menu_y): favourite, follow, the channel's
// videos, copy the link. It acts on the video the core resolved just before it opened, and closes after any
// row's action, on any other click inside it, on a press outside and on Escape. Modal without a dimmer: the
// press that closes it reaches nothing under it. It draws all of itself, so it is a popup of Qt's templates with
// no style: made on the first request, the templates alone load within a frame, where the styled controls took
// more than one.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brisquelle
import Brisquelle.Core

T.Popup {
    id: menu

    required property MainWindow mainWindow
    required property real menu_x
    required property real menu_y

    function act(action) {
        action()
        menu.close()
    }

    x: menu_x
    y: menu_y
    width: 240
    height: 168
    padding: 0
    modal: true
    dim: false
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    // The popup's close policy sees Escape only while it holds the keyboard focus; the rows take none.
    focus: true
    onClosed: destroy()

    background: Item {
        BoxShadow {
            x: -blur
            y: -blur
            width: 240 + 2 * blur
            height: 168 + 2 * blur
            blur: 16
            radius: 12
            color: "#80000000"
        }
        Rectangle {
            width: 240
            height: 168
            radius: 12
            color: "#21252D"
        }
    }
    contentItem: Item {
        // A click off the rows closes the menu too.
        MouseArea {
            anchors.fill: parent
            onClicked: menu.close()
        }
        Item {
            objectName: "video_menu_column"
            y: 2
            width: 240
            height: 164

            VideoContextMenuRow {
                objectName: "video_menu_favorite"
                menu_height: menu.height
                icon: NavIcons.favorites
                label: menu.mainWindow.menu_favorite_label
                onClicked: menu.act(() => menu.mainWindow.menu_favorite_toggled())
            }
            VideoContextMenuRow {
                objectName: "video_menu_subscribe"
                y: 40
                menu_height: menu.height
                icon: NavIcons.subscriptions
                label: menu.mainWindow.menu_subscribe_label
                onClicked: menu.act(() => menu.mainWindow.menu_subscription_toggled())
            }
            VideoContextMenuRow {
                objectName: "video_menu_channel"
                y: 80
                menu_height: menu.height
                icon: NavIcons.person
                label: "Voir la chaîne"
                onClicked: menu.act(() => menu.mainWindow.menu_channel_requested())
            }
            VideoContextMenuRow {
                objectName: "video_menu_copy"
                y: 120
                menu_height: menu.height
                icon: NavIcons.link
                label: "Copier le lien"
                onClicked: menu.act(() => {
                    menu.mainWindow.copy_to_clipboard(menu.mainWindow.menu_video_url)
                    menu.mainWindow.menu_link_copied()
                })
            }
        }
    }
}
