// The settings popup's row: its optional parts, their places, the hover look and the click.
pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import Brisquelle

Item {
    id: stage
    width: 400
    height: 200

TestCase {
    id: test_case
    name: "PlayerMenuRow"
    when: windowShown

    Component {
        id: row_component
        PlayerMenuRow { width: 248 }
    }
    SignalSpy { id: clicks; signalName: "clicked" }

    function part(row, name) {
        return Array.from(row.children).find(child => child.objectName === name) ?? null
    }

    function test_parts_data() {
        return [
            { tag: "label alone", props: { label: "Flux" }, check: false, value_right: -1, chevron: false },
            { tag: "submenu with value", props: { label: "Qualité", menu_value: "720p", has_submenu: true },
              check: false, value_right: 220, chevron: true },
            { tag: "value without chevron", props: { label: "Flux", menu_value: "720p · logiciel" },
              check: false, value_right: 236, chevron: false },
            { tag: "checked with value", props: { label: "Auto", checked: true, menu_value: "x" },
              check: true, value_right: 236, chevron: false },
        ]
    }
    function test_parts(data) {
        const row = createTemporaryObject(row_component, stage, data.props)
        compare(row.height, 36)
        const check = part(row, "menu_row_check")
        compare(check !== null, data.check)
        if (data.check) {
            compare(check.x, 8)
            compare(check.y, 9)
            compare(check.width, 18)
            compare(Qt.colorEqual(check.tint, "#55DEC5"), true)
        }
        const value = part(row, "menu_row_value")
        compare(value !== null, data.value_right >= 0)
        if (value !== null) {
            compare(value.x + value.width, data.value_right)
            compare(value.width, value.implicitWidth)
            compare(value.textFormat, Text.PlainText)
        }
        const chevron = part(row, "menu_row_chevron")
        compare(chevron !== null, data.chevron)
        if (chevron !== null) compare(chevron.x, 224)
        // Unchecking drops the mark and leaves the label where it was.
        row.checked = false
        compare(part(row, "menu_row_check"), null)
        const label = Array.from(row.children).find(child => child.objectName === "menu_row_label")
        compare(Qt.rect(label.x, label.y, label.width, label.height), Qt.rect(34, 0, 206, 36))
    }

    function test_long_texts() {
        const text = "Une qualité au nom beaucoup trop long pour la ligne"
        const row = createTemporaryObject(row_component, stage,
                                          { label: text, menu_value: "un rendu très très long", has_submenu: true })
        const label = Array.from(row.children).find(child => child.objectName === "menu_row_label")
        verify(label.truncated)
        compare(label.x + label.width, 240)
        // Without a limit the value is not shortened for the label (they overlap) ...
        const value = part(row, "menu_row_value")
        compare(value.width, value.implicitWidth)
        verify(value.x < 240 && value.x > 0)
        // ... and never leaves the row: it is elided at its left limit.
        row.menu_value = "une valeur bien trop longue pour tenir dans toute la largeur de la ligne"
        compare(value.x, 0)
        verify(value.truncated)
        row.value_left_limit = 120
        compare(value.x, 120)
        compare(value.x + value.width, 220)
        compare(label.textFormat, Text.PlainText)
    }

    function test_hover_and_click() {
        const row = createTemporaryObject(row_component, stage, { label: "Vitesse", x: 20, y: 20 })
        clicks.target = row
        clicks.clear()
        compare(row.color, Qt.rgba(0, 0, 0, 0))
        mouseMove(row, 100, 18)
        tryVerify(() => Qt.colorEqual(row.color, "#1FFFFFFF"), 20000)
        mouseMove(stage, 380, 180)
        tryVerify(() => row.color.a === 0, 20000)
        mouseClick(row, 100, 18)
        compare(clicks.count, 1)
        verify(!row.activeFocus)
    }
}
}
