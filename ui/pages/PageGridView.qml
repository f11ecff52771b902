// The lazy view of the list and grid pages: delegates exist only for the rows in the viewport and in the cache
// band around it, and are reused as rows scroll by. The wheel and the bar scroll it anywhere over `frame` (the
// bar runs at the frame's right edge), a pointer drag does not. While the page is hidden the model is detached,
// so no delegate exists; the offset it had is restored once the page shows again and its rows are in.
// The keyboard: the view is the list's one Tab stop and hands the focus to a row; Tab and Shift+Tab then go
// through the rows in model order, each scrolled into view, and past either end the focus leaves the list. The
// focused row is the view's current item, which the view keeps while it scrolls away.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle.Core

GridView {
    id: view

    // The page's clip region: the bar runs at its right edge.
    required property Item frame
    required property bool shown
    required property VideoItemModel rows
    // The room under the last row of cells, so that the content is as high as the page's viewport.
    required property real footer_height
    // How far above and below the viewport rows are made, in pixels.
    required property int band
    // The offset when the page was hidden, -1 once restored.
    property real kept_offset: -1
    // From a show or a new list to the next frame. The window fills the rows right after it shows the page: the
    // kept offset goes back at that frame, once they are in, before the page is drawn. That frame makes only the
    // rows in view; the band around them is made after it.
    property bool next_frame_pending: false
    property bool band_ready: false

    interactive: false
    boundsBehavior: Flickable.StopAtBounds
    reuseItems: true
    currentIndex: -1
    // The view scrolls only where the keyboard asks it to (`focus_row`): otherwise a row taking the focus while
    // partly out of view would pull the page to it at the view's next layout, a refill included.
    highlightFollowsCurrentItem: false
    cacheBuffer: band_ready ? band : 0
    // An empty list is no Tab stop; Qt refuses to take that from the item that has the focus.
    activeFocusOnTab: count > 0 || activeFocus
    footer: Qt.createComponent("PageGridFooter.qml")
    onFooterItemChanged: if (view.footerItem) view.footerItem.height = Qt.binding(() => view.footer_height)

    function attach() {
        if (view.shown && view.model !== view.rows) {
            view.model = view.rows
            view.new_list()
        } else if (!view.shown && view.model !== null) {
            // Hidden again before the offset went back: it stays the one to restore.
            if (!view.next_frame_pending || view.kept_offset < 0) view.kept_offset = view.contentY
            view.model = null
        }
    }
    function new_list() {
        view.currentIndex = -1
        view.band_ready = false
        view.next_frame_pending = true
    }
    function restore_offset() {
        if (!view.shown || view.kept_offset < 0) return
        view.contentY = Math.max(0, Math.min(view.kept_offset, view.contentHeight - view.height))
        view.kept_offset = -1
    }
    // Makes row `index` the current one, scrolled into view, and gives it the focus.
    function focus_row(index: int) {
        view.currentIndex = index
        view.positionViewAtIndex(index, GridView.Contain)
        if (view.currentItem) view.currentItem.forceActiveFocus(Qt.TabFocusReason)
    }
    // The row the focus goes to when the view itself has it: the current row, else the top row in view.
    function entry_row(): int {
        return view.currentIndex >= 0 ? view.currentIndex : Math.max(view.indexAt(1, view.contentY + 1), 0)
    }
    // Tab and Shift+Tab from a row; past either end the key goes on to the view, whose Tab stop moves on.
    function step_focus(event: KeyEvent, step: int) {
        const next = Window.activeFocusItem === view ? view.entry_row() : view.currentIndex + step
        event.accepted = view.count > 0 && next >= 0 && next < view.count
        if (event.accepted) view.focus_row(next)
    }

    onShownChanged: attach()
    onRowsChanged: attach()
    Component.onCompleted: attach()
    // A new model or a reset makes row 0 current; only a focused row stays current, so that no row is kept made.
    onCountChanged: if (!view.activeFocus) view.currentIndex = -1
    // Reached by Tab from outside the list: the focus goes on to a row.
    onActiveFocusChanged: if (activeFocus && Window.activeFocusItem === view && view.count > 0) focus_row(entry_row())
    Keys.onTabPressed: event => view.step_focus(event, (event.modifiers & Qt.ShiftModifier) ? -1 : 1)
    Keys.onBacktabPressed: event => view.step_focus(event, -1)

    // Another list, or an empty one: the view lets the rows go first and takes the new ones at the top. Qt's view
    // cancels a band row it is still making only after the model has dropped it, which it reports as a warning;
    // letting go while the rows still exist cancels it in range.
    Connections {
        target: view.model === null ? null : view.rows as QtObject
        function onModelAboutToBeReset() { view.model = null }
        function onRowsAboutToBeRemoved(parent: var, first: int, last: int) {
            if (first === 0 && last === view.count - 1) view.model = null
        }
    }
    Connections {
        target: view.rows as QtObject
        function onModelReset() { view.attach() }
        function onRowsRemoved() { view.attach() }
    }
    Connections {
        target: view.Window.window
        enabled: view.next_frame_pending
        function onAfterAnimating() {
            view.next_frame_pending = false
            view.restore_offset()
            view.band_ready = true
        }
    }
    PageScrollBar {
        view: view
        parent: view.frame
        x: view.frame.width - width
        height: view.frame.height
    }
}
