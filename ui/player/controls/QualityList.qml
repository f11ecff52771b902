pragma ComponentBehavior: Bound
// The settings popup's quality page: one row per label of the stream, in model order.
import QtQuick
import Brisquelle.Core

Item {
    id: list

    required property LabelListModel labels
    required property int selected
    signal chosen(string label)

    Repeater {
        model: list.labels
        delegate: QualityRow {
            checked: index === list.selected
            onClicked: list.chosen(label)
        }
    }
}
