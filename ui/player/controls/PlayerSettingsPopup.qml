// The player's settings popup in its lower right corner: the menu page (0), the quality list (1) or the speed
// list (2). The page is its owner's (`page`, changed through `page_requested`), so that it outlives the popup. It
// places itself from the player's size; a choice returns it to the menu page, is handed on, then closes the popup. The whole panel is one pointer area: clicks between the rows never reach the video,
// and `hovered` holds while the pointer is anywhere over it, rows included.
// Not bound: Qt 6.4's Loader refuses to create a component of a file with `pragma ComponentBehavior: Bound`
// ("Cannot instantiate bound component outside its creation context"), so the Loaders' components read this
// file's ids unbound and the linter's unqualified-access check is off around them.
import QtQuick
import Brisquelle.Core

MouseArea {
    id: popup

    required property real player_width
    required property real player_height
    required property LabelListModel quality_labels
    required property int selected_quality
    required property string render_size_text
    required property real speed
    required property int page
    readonly property bool hovered: containsMouse
    readonly property list<string> speed_labels: ["0,25", "0,5", "0,75", "Normale", "1,25", "1,5", "1,75", "2"]
    readonly property list<real> speed_values: [0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0]
    signal page_requested(int page)
    signal quality_chosen(string label)
    signal speed_chosen(real factor)
    signal closed()

    readonly property int quality_count: quality_labels ? quality_labels.count : 0
    // The model's item-model side (rows by index, change signals), which the QML tools do not see on its type.
    readonly property var labels_model: quality_labels
    // Bumped on every change of the labels, so that the selected label follows rows changed in place.
    property int labels_revision: 0
    readonly property string quality_label: {
        labels_revision
        if (selected_quality < 0 || selected_quality >= quality_count) return ""
        return labels_model.data(labels_model.index(selected_quality, 0)) ?? ""
    }
    readonly property int speed_index: {
        for (let i = 0; i < speed_values.length; ++i) {
            if (speed_values[i] === speed) return i
        }
        return -1
    }
    readonly property string speed_label: speed_index >= 0 ? speed_labels[speed_index] : ""

    readonly property real content_height: page === 0 ? 108 : page === 1 ? 36 * quality_count
                                                                           : 36 * speed_labels.length
    readonly property real panel_height: {
        const cap = player_height - 80
        return isNaN(cap) ? content_height + 12 : Math.min(cap, content_height + 12)
    }

    // The page that raised the choice is dropped by the return to the menu: everything after runs here, not in
    // its scope. `closed` comes last, since the owner may drop the popup on it.
    function choose_quality(label: string) {
        page_requested(0)
        quality_chosen(label)
        closed()
    }
    function choose_speed(index: int) {
        const factor = speed_values[index]
        page_requested(0)
        speed_chosen(factor)
        closed()
    }
    function close_from_menu() {
        page_requested(0)
        closed()
    }

    x: player_width - 272
    y: Math.max(player_height - panel_height - 72, 8)
    width: 260
    height: panel_height
    hoverEnabled: true
    acceptedButtons: Qt.AllButtons

    Connections {
        target: popup.labels_model
        function onDataChanged() { popup.labels_revision++ }
        function onModelReset() { popup.labels_revision++ }
        function onRowsInserted() { popup.labels_revision++ }
        function onRowsRemoved() { popup.labels_revision++ }
    }

    Rectangle {
        width: 260
        height: popup.panel_height
        radius: 10
        color: "#E814171C"
    }

    Item {
        width: 260
        height: popup.panel_height
        clip: true

        Loader {
            objectName: "settings_page"
            x: 6
            y: 6
            width: 248
            height: popup.panel_height
            sourceComponent: popup.page === 0 ? menu_page : popup.page === 1 ? quality_page
                                                                            : popup.page === 2 ? speed_page : null
        }
    }

    // qmllint disable unqualified
    Component {
        id: menu_page
        PlayerSettingsMenu {
            quality_label: popup.quality_label
            speed_label: popup.speed_label
            render_size_text: popup.render_size_text
            onQuality_requested: popup.page_requested(1)
            onSpeed_requested: popup.page_requested(2)
            onFlux_clicked: popup.close_from_menu()
        }
    }
    Component {
        id: quality_page
        QualityList {
            labels: popup.quality_labels
            selected: popup.selected_quality
            onChosen: label => popup.choose_quality(label)
        }
    }
    Component {
        id: speed_page
        SpeedList {
            labels: popup.speed_labels
            current: popup.speed_index
            onChosen: index => popup.choose_speed(index)
        }
    }
    // qmllint enable unqualified
}
