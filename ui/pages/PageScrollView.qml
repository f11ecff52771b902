// The vertical scroll view of the video pages: the wheel and the bar scroll it, a pointer drag does not; the
// content is as wide as the view and never scrolls sideways.
import QtQuick
import QtQuick.Controls

Flickable {
    id: view

    contentWidth: width
    interactive: false
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    function scroll_to(offset: real) {
        view.contentY = Math.max(0, Math.min(offset, view.contentHeight - view.height))
    }

    WheelHandler {
        onWheel: event => view.scroll_to(view.contentY - event.angleDelta.y / 120 * 48)
    }
    ScrollBar.vertical: ScrollBar {
        policy: view.contentHeight > view.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        width: 14
    }
}
