pragma ComponentBehavior: Bound
// The settings popup's menu page: "Qualité" and "Vitesse" open their lists, "Flux" shows what is rendered and
// closes the popup.
import QtQuick

Item {
    id: menu

    required property string quality_label
    required property string speed_label
    required property string render_size_text
    signal quality_requested()
    signal speed_requested()
    signal flux_clicked()

    PlayerMenuRow {
        objectName: "menu_quality"
        width: 248
        label: "Qualité"
        menu_value: menu.quality_label
        has_submenu: true
        onClicked: menu.quality_requested()
    }
    PlayerMenuRow {
        objectName: "menu_speed"
        y: 36
        width: 248
        label: "Vitesse"
        menu_value: menu.speed_label
        has_submenu: true
        onClicked: menu.speed_requested()
    }
    PlayerMenuRow {
        objectName: "menu_flux"
        y: 72
        width: 248
        label: "Flux"
        menu_value: menu.render_size_text
        // The rendering text can be long: it keeps clear of the label and is elided.
        value_left_limit: 34 + flux_label.advanceWidth + 8
        onClicked: menu.flux_clicked()

        TextMetrics {
            id: flux_label
            font.pixelSize: 13
            text: "Flux"
        }
    }
}
