// The compact row's channel and views lines under its title.
pragma ComponentBehavior: Bound
import QtQuick

Item {
    id: lines

    required property var list_item  // the owning VideoListItem (its type would make the files depend on each other)

    SecondaryLine {
        x: lines.list_item.text_x
        y: 42
        width: lines.list_item.text_width
        text: lines.list_item.channel
    }
    SecondaryLine {
        x: lines.list_item.text_x
        y: 60
        width: lines.list_item.text_width
        text: lines.list_item.text_of("views")
    }
}
