// The up-next heading row: "À suivre", "Lecture auto" and the autoplay switch. The switch always shows the
// window's value: a flip reports the new state (the window stores it) and the switch then follows the window
// again, so a change made elsewhere moves it without a report.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Item {
    id: header

    property bool autoplay: true
    signal autoplay_toggled(bool on)

    height: 36

    Text {
        height: 36
        text: "À suivre"
        textFormat: Text.PlainText
        color: "#F3F5F7"
        font.pixelSize: 16
        font.weight: 600
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        x: header.width - 150
        width: 104
        height: 36
        text: "Lecture auto"
        textFormat: Text.PlainText
        color: "#A6ADB9"
        font.pixelSize: 12
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    ToggleSwitch {
        objectName: "up_next_autoplay"
        x: header.width - 36
        y: 8
        checked: header.autoplay
        accessible_label: "Lecture automatique"
        onToggled: on => header.autoplay_toggled(on)
    }
}
