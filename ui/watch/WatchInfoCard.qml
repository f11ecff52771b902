// The information card: the meta line, the description (54 px high at most, 400 once expanded, then "…") with
// its "Afficher plus" / "Afficher moins" link, and a placeholder while neither text is known yet.
pragma ComponentBehavior: Bound
import QtQuick

Rectangle {
    id: card

    property string meta: ""
    property string description: ""
    property bool expanded: false
    signal toggled()

    height: stack.implicitHeight + 24
    color: "#171A20"
    radius: 12

    Column {
        id: stack
        x: 12
        y: 12
        width: card.width - 24
        spacing: 6

        Repeater {
            model: card.meta !== "" ? 1 : 0
            Text {
                objectName: "watch_meta"
                width: stack.width
                text: card.meta
                textFormat: Text.PlainText
                color: "#F3F5F7"
                font.pixelSize: 13
                font.weight: 600
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Repeater {
            model: card.description !== "" ? 1 : 0
            Text {
                objectName: "watch_description"
                width: stack.width
                height: Math.min(implicitHeight, card.expanded ? 400 : 54)
                text: card.description
                textFormat: Text.PlainText
                color: "#F3F5F7"
                font.pixelSize: 13
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Repeater {
            model: card.description !== "" ? 1 : 0
            Text {
                objectName: "watch_description_toggle"
                width: stack.width
                text: card.expanded ? "Afficher moins" : "Afficher plus"
                textFormat: Text.PlainText
                color: "#55DEC5"
                font.pixelSize: 13
                font.weight: 600
                Accessible.role: Accessible.StaticText
                Accessible.name: text

                MouseArea {
                    width: parent.width
                    height: parent.height
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.toggled()
                }
            }
        }
        Repeater {
            model: card.meta === "" && card.description === "" ? 1 : 0
            Text {
                objectName: "watch_info_pending"
                text: "Les informations de la vidéo arrivent…"
                textFormat: Text.PlainText
                color: "#A6ADB9"
                font.pixelSize: 13
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
