// The compact row's channel and views lines under its title.
pragma ComponentBehavior: Bound
import QtQuick

Item {
    id: lines

    required property real text_x
    required property real text_width
    required property string channel
    required property string views

    SecondaryLine {
        x: lines.text_x
        y: 42
        width: lines.text_width
        text: lines.channel
    }
    SecondaryLine {
        x: lines.text_x
        y: 60
        width: lines.text_width
        text: lines.views
    }
}
