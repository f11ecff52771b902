// The autoplay switch of the controls bar. Its state is always `autoplay`: a click reports the flipped value
// and the switch goes back to following `autoplay` (which the owner has updated by then).
import QtQuick
import Brisquelle

ToggleSwitch {
    id: switch_

    required property bool autoplay

    checked: autoplay
    accessible_label: "Lecture automatique"
    onToggled: checked = Qt.binding(() => switch_.autoplay)
}
