// Opens the video context menu: the core first resolves (list kind, row) and fills the menu's labels and link,
// then the menu shows at the anchor, kept 8 px inside the window's sides and 20 px above its bottom. A request
// that names no video (the core empties the link) opens nothing. One menu at a time.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Brisquelle
import Brisquelle.Core

Item {
    id: host

    required property MainWindow mainWindow
    required property real window_width
    required property real window_height
    property real video_menu_x: 0
    property real video_menu_y: 0
    property Popup shown: null

    function open(list_kind: int, index: int, at: point) {
        mainWindow.video_menu_requested(list_kind, index)
        if (shown) shown.close()
        if (mainWindow.menu_video_url === "") return
        video_menu_x = Math.max(8, Math.min(at.x - 200, window_width - 248))
        video_menu_y = Math.min(at.y, window_height - 188)
        shown = menu_component.createObject(host, { mainWindow: host.mainWindow })
        shown.open()
    }

    Component {
        id: menu_component
        VideoContextMenu {
            objectName: "video_context_menu"
            menu_x: host.video_menu_x
            menu_y: host.video_menu_y
        }
    }
}
