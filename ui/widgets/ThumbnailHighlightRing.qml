// The mint ring of a hovered or focused thumbnail, inside its rounded outline.
pragma ComponentBehavior: Bound
import QtQuick

Rectangle {
    objectName: "highlight_ring"
    color: "transparent"
    border.width: 2
    border.color: "#55DEC5"
    radius: 12
}
