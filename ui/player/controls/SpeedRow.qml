pragma ComponentBehavior: Bound
// One playback speed in the settings popup, checked while it is the current one.
import QtQuick

PlayerMenuRow {
    required property int index
    required property string modelData

    width: 248
    y: 36 * index
    label: modelData
}
