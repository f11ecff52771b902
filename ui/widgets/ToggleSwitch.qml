pragma ComponentBehavior: Bound
// The on/off switch: a 36 × 20 track with a sliding knob. It shows `checked`, which its host binds; a click
// reports the value asked for through `toggled` and leaves `checked` to the host, so a change from outside
// moves the knob without a report.
import QtQuick

Rectangle {
    id: track

    property bool checked: false
    property string accessible_label: ""
    signal toggled(bool on)

    function flip() {
        toggled(!checked)
    }

    width: 36
    height: 20
    radius: 10
    color: checked ? "#55DEC5" : "#6F7683"

    Accessible.role: Accessible.CheckBox
    Accessible.name: accessible_label
    Accessible.checked: checked
    Accessible.onPressAction: track.flip()
    Accessible.onToggleAction: track.flip()

    Rectangle {
        x: track.checked ? 18 : 2
        y: 2
        width: 16
        height: 16
        radius: 8
        color: "#FFFFFF"
        // Linear, the default easing.
        Behavior on x { NumberAnimation { duration: 120 } }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: track.flip()
    }
}
