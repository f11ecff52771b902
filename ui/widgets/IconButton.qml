// The round icon-only button: a tinted icon on a circle that lights up under the pointer, no keyboard focus;
// reached by pointer or by its accessibility default action. One item draws it and takes its clicks.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

IconButtonItem {
    id: button

    property string accessible_label: ""

    Accessible.role: Accessible.Button
    Accessible.name: accessible_label
    Accessible.onPressAction: if (button.enabled) button.clicked()
}
