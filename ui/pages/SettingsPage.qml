// The settings page ("Réglages"): one scrolling column, at most 760 wide, of the playback, graphics, library
// and engine cards under the page title. The page keeps no setting of its own: every control shows a window
// value, and a user change writes that value first, then raises the window's callback, so a value the handler
// puts back (a refused buffer choice) shows at once. Only the arming of the history clearing is the page's.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle
import Brisquelle.Core

Rectangle {
    id: page

    required property MainWindow mainWindow

    readonly property real column_width: Math.max(1, Math.min(width - 32, 760))
    readonly property real body_width: column_width - 40
    // Centred in the width less the rightmost 16 px.
    readonly property real column_x: Math.max((width - 16 - column_width) / 2, 0)
    readonly property real column_height: page_title.height + 940 + 64

    color: "#0E1014"

    PageScrollView {
        id: view
        objectName: "settings_scroll_view"
        anchors.fill: parent
        // 8 px above the column and 24 below it.
        contentHeight: Math.max(height, page.column_height + 32)

        Item {
            objectName: "page_column"
            x: page.column_x
            y: 8
            width: page.column_width
            height: page.column_height

            Text {
                id: page_title
                objectName: "page_title"
                width: parent.width
                text: PageCaptions.text(Page.Settings)
                textFormat: Text.PlainText
                font.pixelSize: 26
                font.weight: 600
                color: "#F3F5F7"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            SettingsCard {
                id: playback_card
                objectName: "playback_card"
                y: page_title.height + 16
                width: parent.width
                title: "Lecture"
                body_height: 212

                SettingsRow {
                    objectName: "autoplay_row"
                    width: page.body_width
                    title: "Lecture automatique"
                    description: "Enchaîne la première vidéo de la liste À suivre."
                    checked: page.mainWindow.autoplay_enabled
                    onToggled: on => {
                        page.mainWindow.autoplay_enabled = on
                        page.mainWindow.autoplay_toggled(on)
                    }
                }
                SettingsRow {
                    objectName: "home_discover_row"
                    y: 52
                    width: page.body_width
                    title: "Suggestions sur l’accueil"
                    description: "Interroge YouTube pour remplir la section À découvrir."
                    checked: page.mainWindow.home_discover_enabled
                    onToggled: on => {
                        page.mainWindow.home_discover_enabled = on
                        page.mainWindow.home_discover_toggled(on)
                    }
                }
                BufferChoiceBox {
                    objectName: "buffer_combo"
                    y: 104
                    width: page.body_width
                    currentIndex: page.mainWindow.buffer_choice
                    onActivated: index => {
                        page.mainWindow.buffer_choice = index
                        page.mainWindow.buffer_selected(index)
                    }
                }
                Text {
                    objectName: "buffer_summary_text"
                    y: 148
                    width: page.body_width
                    // The rest of the body, or more when the text needs it.
                    height: Math.max(implicitHeight, 64)
                    text: page.mainWindow.buffer_summary
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: "#A6ADB9"
                    wrapMode: Text.WordWrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            SettingsCard {
                id: graphics_card
                objectName: "graphics_card"
                y: playback_card.y + playback_card.height + 16
                width: parent.width
                title: "Accélération graphique"
                body_height: 58

                // The two texts share the room the body has left over them.
                readonly property real spare: Math.max(0, 58 - graphics_status_text.implicitHeight
                    - graphics_description.implicitHeight - 6) / 2

                Text {
                    id: graphics_status_text
                    objectName: "graphics_status_text"
                    width: page.body_width
                    height: implicitHeight + graphics_card.spare
                    text: page.mainWindow.graphics_status
                    textFormat: Text.PlainText
                    color: "#F3F5F7"
                    wrapMode: Text.WordWrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    id: graphics_description
                    objectName: "graphics_description"
                    y: graphics_status_text.height + 6
                    width: page.body_width
                    height: implicitHeight + graphics_card.spare
                    text: "La vidéo est dessinée par le GPU, à la résolution de la fenêtre. Le décodage matériel "
                        + "s’active quand le GPU sait lire le codec."
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: "#A6ADB9"
                    wrapMode: Text.WordWrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            SettingsCard {
                id: library_card
                objectName: "library_card"
                y: graphics_card.y + graphics_card.height + 16
                width: parent.width
                title: "Bibliothèque et confidentialité"
                body_height: 164

                Text {
                    id: privacy_text
                    objectName: "privacy_text"
                    width: page.body_width
                    // The switch row and the clearing bar sit at the bottom of the body.
                    height: Math.max(implicitHeight, 64)
                    text: "Aucune télémétrie, aucun compte Google. Les recherches, miniatures et lectures contactent "
                        + "YouTube. Abonnements, favoris et historique restent sur cet appareil."
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: "#A6ADB9"
                    wrapMode: Text.WordWrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                SettingsRow {
                    objectName: "history_row"
                    y: privacy_text.height + 10
                    width: page.body_width
                    title: "Conserver l’historique sur cet appareil"
                    description: "Permet aussi de reprendre une vidéo là où vous l’avez laissée."
                    checked: page.mainWindow.history_enabled
                    onToggled: on => {
                        page.mainWindow.history_enabled = on
                        page.mainWindow.history_toggled(on)
                    }
                }
                HistoryClearBar {
                    objectName: "history_clear_bar"
                    y: privacy_text.height + 64
                    width: page.body_width
                    onClear_requested: page.mainWindow.history_clear_requested()
                }
            }

            SettingsCard {
                id: engine_card
                objectName: "engine_card"
                y: library_card.y + library_card.height + 16
                width: parent.width
                title: "Moteur YouTube"
                body_height: 250

                EngineSection {
                    objectName: "engine_section"
                    width: page.body_width
                    summary: page.mainWindow.engine_summary
                    last_check: page.mainWindow.engine_last_check
                    message: page.mainWindow.engine_message
                    busy: page.mainWindow.engine_busy
                    update_available: page.mainWindow.engine_update_available
                    rollback_available: page.mainWindow.engine_rollback_available
                    onCheck_requested: page.mainWindow.engine_check_requested()
                    onInstall_requested: page.mainWindow.engine_install_requested()
                    onRollback_requested: page.mainWindow.engine_rollback_requested()
                }
            }
        }
    }
}
