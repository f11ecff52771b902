pragma ComponentBehavior: Bound
// The settings popup's speed page: one row per playback speed, the current one checked.
import QtQuick

Item {
    id: list

    required property list<string> labels
    required property int current
    signal chosen(int index)

    Repeater {
        model: list.labels
        delegate: SpeedRow {
            checked: index === list.current
            onClicked: list.chosen(index)
        }
    }
}
