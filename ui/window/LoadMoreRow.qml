// A load-more row: one button centred over the page area, 46 px above the window's bottom edge, in the 52-px
// room the page area keeps at its bottom.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Button {
    required property real window_height
    required property real page_area_width

    x: (page_area_width - width) / 2
    y: window_height - 56 - 46
    height: 36
}
