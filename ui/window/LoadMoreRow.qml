// A load-more row: one button centred in the 52-px room the page area keeps at its bottom.
pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle

Button {
    required property real window_height
    required property real side_inset
    required property real page_content_width

    x: side_inset + (page_content_width - width) / 2
    y: (window_height - 56) - 52 + 8
    height: 36
}
