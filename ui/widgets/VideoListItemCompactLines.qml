// The compact row's channel and views lines under its title.
import QtQuick

Item {
    id: lines

    required property Item row

    SecondaryLine { y: 42; text: lines.row.channel; x: lines.row.text_x; width: lines.row.text_width }
    SecondaryLine { y: 60; text: lines.row.text_of("views"); x: lines.row.text_x; width: lines.row.text_width }
}
