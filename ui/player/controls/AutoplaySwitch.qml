pragma ComponentBehavior: Bound
// The autoplay switch of the controls bar: it shows `autoplay`, and a click reports the flipped value.
import QtQuick
import Brisquelle

ToggleSwitch {
    required property bool autoplay

    checked: autoplay
    accessible_label: "Lecture automatique"
}
