// The vertical bar of the video pages' scroll views: 14 wide, shown while the content is taller than the view.
// A view not laid out yet (no height) shows none, so that a page made while the window runs does not flash it.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

VerticalScrollBar {
    objectName: "page_scroll_bar"
    width: 14
    policy: view.height > 0 && view.contentHeight > view.height ? VerticalScrollBar.AlwaysOn
        : VerticalScrollBar.AlwaysOff
}
