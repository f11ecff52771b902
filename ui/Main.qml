// The main window: its title, sizes, palette, background and player surface, bound to the core's MainWindow.
import QtQuick
import QtQuick.Controls.Basic
import Brisquelle
import Brisquelle.Core

ApplicationWindow {
    id: root

    required property MainWindow mainWindow

    title: "Brisquelle"
    width: 1320
    height: 780
    minimumWidth: 640
    minimumHeight: 520
    // Shown by the start once its scene-graph error handler is connected.
    visible: false
    color: root.mainWindow.cinema_mode ? "#000000" : "#0E1014"
    font.family: "Segoe UI"
    font.pixelSize: 14

    // The palette of the toolkit's standard widgets (popup menu, line edit): dark scheme.
    palette.window: "#000000"
    palette.windowText: "#FFFFFF"
    palette.base: "#000000"
    palette.text: "#FFFFFF"
    palette.highlight: "#0078D4"
    palette.highlightedText: "#000000"

    // The player surface over the video rectangle: the OpenGL texture, or the software frame.
    VideoSurface {
        x: root.mainWindow.video_display_x
        y: root.mainWindow.video_display_y
        width: root.mainWindow.video_display_width
        height: root.mainWindow.video_display_height
        visible: root.mainWindow.player_visible
        texture: root.mainWindow.video_texture
        frame: root.mainWindow.video_frame
    }

    Column {
        x: 24
        y: 72
        spacing: 6
        visible: !root.mainWindow.cinema_mode

        Text {
            text: root.mainWindow.current_page
            textFormat: Text.PlainText
            color: "#F3F5F7"
            font.pixelSize: 28
            font.bold: true
        }
        Text {
            text: root.mainWindow.status_text
            textFormat: Text.PlainText
            color: "#A6ADB9"
        }
    }
}
