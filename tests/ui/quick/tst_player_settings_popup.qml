// The player's settings popup: its place and size on each page, the pages' rows and marks, the order of a
// choice (back to the menu page, the choice, then closed), and clicks that must not pass through.
pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import Brisquelle
import Brisquelle.Testing

Item {
    id: stage
    width: 900
    height: 500

TestCase {
    id: test_case
    name: "PlayerSettingsPopup"
    when: windowShown

    property var events: []

    function record(event) { events = events.concat([event]) }

    // A click that reaches the player underneath would land here.
    MouseArea {
        id: under
        parent: stage
        anchors.fill: parent
        property int clicks: 0
        onClicked: clicks++
    }

    Component {
        id: popup_component
        PlayerSettingsPopup {
            player_width: 852
            player_height: 400
            quality_labels: TestModels.labels(["Auto"])
            selected_quality: 0
            render_size_text: "1080p · logiciel"
            speed: 1.0
            // The test is the owner of the page.
            page: 0
            onPage_requested: requested => page = requested
            onClosed: test_case.record("closed " + page)
            onQuality_chosen: label => test_case.record("quality " + label + " " + page)
            onSpeed_chosen: factor => test_case.record("speed " + factor + " " + page)
        }
    }

    // The owner may drop the popup as soon as it closes: the choice must still arrive, with no warning.
    Repeater {
        id: dropped_on_close
        property bool active: false
        parent: stage
        model: active ? 1 : 0
        PlayerSettingsPopup {
            z: 1
            player_width: 852
            player_height: 400
            quality_labels: TestModels.labels(["Auto", "720p"])
            selected_quality: 0
            render_size_text: ""
            speed: 1.0
            page: 0
            onPage_requested: requested => page = requested
            onClosed: {
                test_case.record("closed")
                dropped_on_close.active = false
            }
            onQuality_chosen: label => test_case.record("quality " + label)
            onSpeed_chosen: factor => test_case.record("speed " + factor)
        }
    }

    function test_choice_reaches_an_owner_that_drops_the_popup_data() {
        return [
            { tag: "quality", page: 1, label: "720p", events: ["quality 720p", "closed"] },
            { tag: "speed", page: 2, label: "1,5", events: ["speed 1.5", "closed"] },
        ]
    }
    function test_choice_reaches_an_owner_that_drops_the_popup(data) {
        events = []
        dropped_on_close.active = true
        const popup = dropped_on_close.itemAt(0)
        popup.page = data.page
        mouseClick(row_labeled(popup, data.label))
        compare(events, data.events)
        compare(dropped_on_close.count, 0)
    }

    function make(props) {
        events = []
        under.clicks = 0
        return createTemporaryObject(popup_component, stage, props)
    }
    function rows(popup) {
        const page = findChild(popup, "settings_page")
        return page === null ? [] : Array.from(page.children).filter(child => child.label !== undefined)
    }
    function row_labeled(popup, label) {
        return rows(popup).find(row => row.label === label)
    }
    function value_of(row) {
        const value = Array.from(row.children).find(child => child.objectName === "menu_row_value")
        return value === undefined ? "" : value.text
    }
    function checked_labels(popup) {
        return rows(popup).filter(row => row.checked).map(row => row.label)
    }

    function test_geometry_data() {
        return [
            { tag: "menu", page: 0, width: 852, height: 400, labels: ["Auto"], y: 208, h: 120 },
            { tag: "menu in 300", page: 0, width: 852, height: 300, labels: ["Auto"], y: 108, h: 120 },
            { tag: "menu capped at 160", page: 0, width: 852, height: 160, labels: ["Auto"], y: 8, h: 80 },
            { tag: "menu capped at 150", page: 0, width: 852, height: 150, labels: ["Auto"], y: 8, h: 70 },
            { tag: "one quality", page: 1, width: 852, height: 400, labels: ["Auto"], y: 280, h: 48 },
            { tag: "one quality, 128 high", page: 1, width: 600, height: 128, labels: ["Auto"], y: 8, h: 48 },
            { tag: "no quality", page: 1, width: 852, height: 400, labels: [], y: 316, h: 12 },
            { tag: "three qualities", page: 1, width: 852, height: 400, labels: ["Auto", "720p", "1080p"], y: 208, h: 120 },
            { tag: "speeds", page: 2, width: 852, height: 400, labels: ["Auto"], y: 28, h: 300 },
            { tag: "speeds in 300", page: 2, width: 300, height: 300, labels: ["Auto"], y: 8, h: 220 },
            { tag: "any other page", page: 5, width: 852, height: 400, labels: ["Auto"], y: 28, h: 300 },
            { tag: "unknown height", page: 0, width: 852, height: NaN, labels: ["Auto"], y: NaN, h: 120 },
        ]
    }
    function test_geometry(data) {
        const popup = make({ page: data.page, player_width: data.width, player_height: data.height,
                             quality_labels: TestModels.labels(data.labels) })
        compare(popup.x, data.width - 272)
        compare(popup.width, 260)
        compare(popup.height, data.h)
        if (!isNaN(data.y)) compare(popup.y, data.y)
        const page = findChild(popup, "settings_page")
        compare(page === null, data.page === 5)
        if (page !== null) {
            compare(Qt.rect(page.x, page.y, page.width, page.height), Qt.rect(6, 6, 248, data.h))
            compare(page.parent.clip, true)
            compare(page.parent.height, data.h)
        }
        // Rows stack 36 apart from the page's top, whether they fit or are cut off.
        const shown = rows(popup)
        compare(shown.map(row => row.y), shown.map((row, i) => 36 * i))
        shown.forEach(row => compare(row.width, 248))
    }

    function test_menu_rows() {
        const popup = make({ quality_labels: TestModels.labels(["Auto", "720p", "360p"]), selected_quality: 1,
                             speed: 1.0 })
        compare(rows(popup).map(row => row.label), ["Qualité", "Vitesse", "Flux"])
        compare(rows(popup).map(row => row.has_submenu), [true, true, false])
        compare(rows(popup).map(value_of), ["720p", "Normale", "1080p · logiciel"])
        compare(checked_labels(popup), [])
        // Out of range, the value is empty; changes reach the rows at once.
        popup.selected_quality = -1
        compare(value_of(row_labeled(popup, "Qualité")), "")
        popup.selected_quality = 3
        compare(value_of(row_labeled(popup, "Qualité")), "")
        popup.selected_quality = 2
        compare(value_of(row_labeled(popup, "Qualité")), "360p")
        TestModels.update_labels(popup.quality_labels, ["Auto", "720p", "480p"])
        compare(value_of(row_labeled(popup, "Qualité")), "480p")
        popup.speed = 1.75
        compare(value_of(row_labeled(popup, "Vitesse")), "1,75")
        popup.speed = 3
        compare(value_of(row_labeled(popup, "Vitesse")), "")
        popup.render_size_text = ""
        compare(value_of(row_labeled(popup, "Flux")), "")
    }

    function test_flux_value_is_elided() {
        const popup = make({ render_size_text: "1080p · un décodeur matériel au nom vraiment très long" })
        const flux = row_labeled(popup, "Flux")
        const value = Array.from(flux.children).find(child => child.objectName === "menu_row_value")
        verify(value.truncated)
        compare(value.x + value.width, 236)
        const label = Array.from(flux.children).find(child => child.objectName === "menu_row_label")
        verify(value.x >= label.x + label.contentWidth)
        compare(value.textFormat, Text.PlainText)
    }

    function test_page_changes() {
        const popup = make({})
        mouseClick(row_labeled(popup, "Qualité"))
        compare(popup.page, 1)
        compare(rows(popup).map(row => row.label), ["Auto"])
        popup.page = 0
        mouseClick(row_labeled(popup, "Vitesse"))
        compare(popup.page, 2)
        compare(rows(popup).map(row => row.label), ["0,25", "0,5", "0,75", "Normale", "1,25", "1,5", "1,75", "2"])
        compare(checked_labels(popup), ["Normale"])
        popup.page = 0
        mouseClick(row_labeled(popup, "Flux"))
        compare(popup.page, 0)
        compare(events, ["closed 0"])
    }

    function test_quality_choice() {
        const popup = make({ page: 1, quality_labels: TestModels.labels(["Auto", "720p", "<b>1080p</b>"]),
                             selected_quality: 1 })
        compare(checked_labels(popup), ["720p"])
        // The already checked entry is handed on too.
        mouseClick(row_labeled(popup, "720p"))
        compare(events, ["quality 720p 0", "closed 0"])
        compare(popup.page, 0)
        popup.page = 1
        events = []
        const rich = row_labeled(popup, "<b>1080p</b>")
        compare(Array.from(rich.children).find(child => child.objectName === "menu_row_label").textFormat, Text.PlainText)
        mouseClick(rich)
        compare(events, ["quality <b>1080p</b> 0", "closed 0"])
        // The mark follows the owner's selection, not the click.
        popup.page = 1
        compare(checked_labels(popup), ["720p"])
        popup.selected_quality = -1
        compare(checked_labels(popup), [])
        // Rows follow the model while the page is open, and the panel with them.
        TestModels.update_labels(popup.quality_labels, ["Auto", "360p", "480p", "720p"])
        compare(rows(popup).map(row => row.label), ["Auto", "360p", "480p", "720p"])
        compare(popup.height, 36 * 4 + 12)
    }

    function test_speed_choice_data() {
        return [
            { tag: "Normale", label: "Normale", factor: 1.0 },
            { tag: "slowest", label: "0,25", factor: 0.25 },
            { tag: "fastest", label: "2", factor: 2.0 },
        ]
    }
    function test_speed_choice(data) {
        const popup = make({ page: 2, speed: 1.0 })
        mouseClick(row_labeled(popup, data.label))
        compare(events, ["speed " + data.factor + " 0", "closed 0"])
        compare(popup.page, 0)
        popup.page = 2
        popup.speed = 3
        compare(checked_labels(popup), [])
    }

    function test_clicks_stay_on_the_panel() {
        const popup = make({})
        // The left margin beside the rows, and the space below the last row.
        mouseClick(popup, 3, 50)
        mouseClick(popup, 130, 117)
        mouseClick(popup, 130, 116, Qt.RightButton)
        compare(under.clicks, 0)
        compare(events, [])
        compare(popup.page, 0)
        // Hovered anywhere over it, rows included.
        mouseMove(popup, 3, 50)
        tryVerify(() => popup.hovered, 20000)
        mouseMove(popup, 130, 60)
        verify(popup.hovered)
        mouseMove(stage, 5, 5)
        tryVerify(() => !popup.hovered, 20000)
    }
}
}
