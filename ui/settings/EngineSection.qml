// The body of the engine card: engine summary, last check, the check button, the install and rollback rows
// while they apply, and the message of the last operation. Every button is disabled while an operation runs.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Item {
    id: section

    property string summary: ""
    property string last_check: ""
    property string message: ""
    property bool busy: false
    property bool update_available: false
    property bool rollback_available: false
    signal check_requested()
    signal install_requested()
    signal rollback_requested()

    // An absent row takes neither its 36 px nor its spacing.
    readonly property real message_y: 122 + (update_available ? 44 : 0) + (rollback_available ? 44 : 0)

    height: 250

    Text {
        objectName: "engine_summary_text"
        width: section.width
        height: 40
        text: "yt-dlp : " + section.summary
        textFormat: Text.PlainText
        color: "#F3F5F7"
        wrapMode: Text.WordWrap
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        objectName: "engine_last_check_text"
        y: 48
        width: section.width
        height: 22
        text: "Dernière vérification : " + section.last_check
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: "#A6ADB9"
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Button {
        objectName: "engine_check_button"
        y: 78
        width: section.width
        height: 36
        text: section.busy ? "Opération en cours…" : "Rechercher une mise à jour"
        enabled: !section.busy
        onClicked: section.check_requested()
    }
    Repeater {
        model: section.update_available ? 1 : 0
        InstallUpdateRow {
            objectName: "install_update_row"
            y: 122
            width: section.width
            enabled: !section.busy
            onClicked: section.install_requested()
        }
    }
    Repeater {
        model: section.rollback_available ? 1 : 0
        RollbackRow {
            objectName: "rollback_row"
            y: section.update_available ? 166 : 122
            width: section.width
            enabled: !section.busy
            onClicked: section.rollback_requested()
        }
    }
    Text {
        objectName: "engine_message_text"
        y: section.message_y
        width: section.width
        // At least 40 px, and the rest of the block below it.
        height: Math.max(implicitHeight, 40, section.height - section.message_y)
        text: section.message
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: "#55DEC5"
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
