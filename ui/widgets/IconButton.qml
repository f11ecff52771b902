// The round icon-only button: a tinted icon on a circle that lights up under the pointer, an optional count
// badge, no keyboard focus; reached by pointer or by its accessibility default action.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Rectangle {
    id: button

    property string icon: ""
    property real icon_size: 24
    property int badge_count: 0
    property string accessible_label: ""
    signal clicked()

    width: 40
    height: 40
    radius: height / 2
    color: touch.containsMouse && enabled ? "#1FFFFFFF" : "transparent"

    Accessible.role: Accessible.Button
    Accessible.name: accessible_label
    Accessible.onPressAction: if (button.enabled) button.clicked()

    // The button's own name tells what it does; the picture inside needs none.
    SvgPicture {
        x: (button.width - button.icon_size) / 2
        y: (button.height - button.icon_size) / 2
        width: button.icon_size
        height: button.icon_size
        svg: button.icon
        tint: button.enabled ? "#F3F5F7" : "#6F7683"
    }

    Repeater {
        model: button.badge_count > 0 ? 1 : 0
        IconButtonBadge { objectName: "icon_button_badge"; count: button.badge_count; button_width: button.width }
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        enabled: button.enabled
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
