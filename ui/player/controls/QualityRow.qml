pragma ComponentBehavior: Bound
// One quality label of the stream in the settings popup (the model's "label" role), checked while it is the
// selected one.
import QtQuick

PlayerMenuRow {
    required property int index
    required label

    width: 248
    y: 36 * index
}
