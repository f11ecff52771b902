// The main window over the core's MainWindow: body, player, now-playing bar, header, drawer, notice toast and
// message dialog, in drawing order. The values the window computes go out to MainWindow through Bindings.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle
import Brisquelle.Core

Window {
    id: root

    required property MainWindow mainWindow
    // The animation clock of the shimmer, in milliseconds; a test injects it and stops the frame driver.
    property real animation_clock_ms: 0
    property bool animation_clock_injected: false
    // Where the last video context menu was asked for, in window coordinates.
    property real video_menu_x: 0
    property real video_menu_y: 0

    title: "Brisquelle"
    width: 1320
    height: 780
    minimumWidth: 640
    minimumHeight: 520
    // Shown by the start once its scene-graph error handler is connected.
    visible: false
    color: root.mainWindow.cinema_mode ? "#000000" : "#0E1014"

    // The toolkit's standard widgets (combo box and its popup, line edit, popup menu, tool tip) in the window's
    // own colours, which every control and popup of the window inherits (their font is the application's):
    // fields as dark as the search box, fills and surfaces of the program's buttons and menus, light text, a
    // muted placeholder, the mint accent for focus and selection, the selected tint for the highlighted entry of
    // a list or menu.
    palette.window: "#1C2027"
    palette.windowText: "#F3F5F7"
    palette.base: "#0E1014"
    palette.alternateBase: "#171A20"
    palette.text: "#F3F5F7"
    palette.placeholderText: "#A6ADB9"
    palette.button: "#21252D"
    palette.buttonText: "#F3F5F7"
    palette.brightText: "#FFFFFF"
    palette.highlight: "#55DEC5"
    palette.highlightedText: "#06231F"
    palette.light: "#2B4A46"
    palette.midlight: "#2B303A"
    palette.mid: "#6F7683"
    palette.dark: "#A6ADB9"
    palette.shadow: "#000000"
    palette.toolTipBase: "#21252D"
    palette.toolTipText: "#F3F5F7"
    palette.link: "#55DEC5"

    readonly property WindowLayout layout: WindowLayout {
        mainWindow: root.mainWindow
        window_width: root.width
        window_height: root.height
        player_slot_x: body.player_slot_x
        player_slot_y: body.player_slot_y
        player_slot_width: body.player_slot_width
        player_slot_height: body.player_slot_height
    }

    // The header's menu button: the wide column folds and unfolds; otherwise the drawer opens and closes.
    function toggle_menu() {
        if (root.width >= 1312 && !layout.navigation_hidden)
            mainWindow.navigation_expanded = !mainWindow.navigation_expanded
        else
            mainWindow.navigation_drawer_open = !mainWindow.navigation_drawer_open
    }
    // The core fills the menu's labels for that video first; the menu then opens at `at`.
    function open_video_menu(list_kind: int, index: int, at: point) {
        video_menu_x = at.x
        video_menu_y = at.y
        video_menu.open(list_kind, index, at)
    }

    readonly property var visible_rows: mainWindow.cinema_mode || mainWindow.settings_open ? [0, 0]
        : [body.first_visible_row, body.visible_row_end]

    WindowOutputs {
        mainWindow: root.mainWindow
        layout: root.layout
        video_x: player.video_x
        video_y: player.video_y
        first_visible_row: root.visible_rows[0]
        visible_row_end: root.visible_rows[1]
    }

    FrameAnimation {
        running: root.layout.background_busy && !root.animation_clock_injected
        onTriggered: root.animation_clock_ms += frameTime * 1000
    }

    WindowBody {
        id: body
        objectName: "body"
        visible: !root.mainWindow.cinema_mode
        mainWindow: root.mainWindow
        layout: root.layout
        onVideo_menu: (kind, index, at) => root.open_video_menu(kind, index, at)
    }

    WindowPlayer {
        id: player
        objectName: "player"
        mainWindow: root.mainWindow
        layout: root.layout
    }

    Repeater {
        model: root.layout.mini_player_active ? 1 : 0
        NowPlayingBar {
            objectName: "now_playing_bar"
            title: root.mainWindow.current_video_title
            channel: root.mainWindow.current_video_channel
            player_x: root.layout.player_x
            player_y: root.layout.player_y
            player_width: root.layout.player_width
            player_height: root.layout.player_height
            onClicked: root.mainWindow.show_player()
        }
    }

    Header {
        id: header
        objectName: "header"
        visible: !root.mainWindow.cinema_mode
        mainWindow: root.mainWindow
        layout: root.layout
        clock_ms: root.animation_clock_ms
        onMenu_clicked: root.toggle_menu()
    }

    Repeater {
        model: root.mainWindow.navigation_drawer_open && !root.mainWindow.cinema_mode ? 1 : 0
        NavigationDrawer {
            objectName: "navigation_drawer"
            mainWindow: root.mainWindow
            window_width: root.width
            window_height: root.height
            navigation_hidden: root.layout.navigation_hidden
        }
    }
    VideoMenuHost {
        id: video_menu
        objectName: "video_menu_host"
        mainWindow: root.mainWindow
        window_width: root.width
        window_height: root.height
    }
    Repeater {
        model: root.mainWindow.notice_text !== "" && root.mainWindow.error_message === "" ? 1 : 0
        NoticeToast {
            objectName: "notice_toast"
            notice: root.mainWindow.notice_text
            window_width: root.width
            window_height: root.height
        }
    }
    Repeater {
        model: root.mainWindow.error_message !== "" ? 1 : 0
        MessageDialog {
            objectName: "message_dialog"
            message: root.mainWindow.error_message
            window_width: root.width
            window_height: root.height
            onClosed: root.mainWindow.error_message = ""
        }
    }
}
