// The values the window computes that the core reads: the navigation column, the player's video area and the
// rows of the page on screen. QML reads its own values, never these copies.
pragma ComponentBehavior: Bound
import QtQml
import QtQuick
import Brisquelle.Core

Item {
    id: outputs

    required property MainWindow mainWindow
    required property WindowLayout layout
    required property real video_x
    required property real video_y
    required property real first_visible_row
    required property real visible_row_end

    Binding { target: outputs.mainWindow; property: "navigation_width"; value: outputs.layout.navigation_width }
    Binding { target: outputs.mainWindow; property: "navigation_hidden"; value: outputs.layout.navigation_hidden }
    Binding { target: outputs.mainWindow; property: "video_display_x"; value: outputs.video_x }
    Binding { target: outputs.mainWindow; property: "video_display_y"; value: outputs.video_y }
    Binding { target: outputs.mainWindow; property: "video_display_width"; value: outputs.layout.player_width }
    Binding { target: outputs.mainWindow; property: "video_display_height"; value: outputs.layout.player_height }
    Binding { target: outputs.mainWindow; property: "video_panel_width"; value: outputs.layout.player_width }
    Binding { target: outputs.mainWindow; property: "video_panel_height"; value: outputs.layout.player_height }
    Binding { target: outputs.mainWindow; property: "first_visible_row"; value: outputs.first_visible_row }
    Binding { target: outputs.mainWindow; property: "visible_row_end"; value: outputs.visible_row_end }
}
