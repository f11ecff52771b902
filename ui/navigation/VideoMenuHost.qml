// Opens the video context menu: the core first resolves (list kind, row) and fills the menu's labels and link,
// then the menu shows at the anchor, kept 8 px inside the window's sides and 20 px above its bottom. A request
// that names no video (the core empties the link) opens nothing. One menu at a time. The menu is made from its
// file on the first request, so that the toolkit's popup templates load then, not with the window.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle
import Brisquelle.Core

Item {
    id: host

    required property MainWindow mainWindow
    required property real window_width
    required property real window_height
    property real video_menu_x: 0
    property real video_menu_y: 0
    // The menu shown (untyped: its type comes with the toolkit's templates).
    property var shown: null

    function open(list_kind: int, index: int, at: point) {
        mainWindow.video_menu_requested(list_kind, index)
        if (shown) shown.close()
        if (mainWindow.menu_video_url === "") return
        video_menu_x = Math.max(8, Math.min(at.x - 200, window_width - 248))
        video_menu_y = Math.min(at.y, window_height - 188)
        const menu = Qt.createComponent("VideoContextMenu.qml").createObject(host, {
            objectName: "video_context_menu", mainWindow: host.mainWindow, menu_x: host.video_menu_x,
            menu_y: host.video_menu_y })
        // A closed menu destroys itself; it may close as the window goes.
        menu.closed.connect(() => { if (host && host.shown === menu) host.shown = null })
        shown = menu
        menu.open()
    }
}
