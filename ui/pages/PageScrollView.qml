// The vertical scroll view of the video pages: the wheel and the bar scroll it, a pointer drag does not; the
// content is as wide as the view and never scrolls sideways.
pragma ComponentBehavior: Bound
import QtQuick

Flickable {
    id: view

    contentWidth: width
    interactive: false
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    function scroll_to(offset: real) {
        view.contentY = Math.max(0, Math.min(offset, view.contentHeight - view.height))
    }

    PageWheelHandler { view: view }
    PageScrollBar { view: view }
}
