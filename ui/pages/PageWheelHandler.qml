// The wheel of the video pages: 48 px per notch, kept within the content of `view`.
pragma ComponentBehavior: Bound
import QtQuick

WheelHandler {
    required property Flickable view

    onWheel: event => view.contentY = Math.max(view.originY, Math.min(view.contentY - event.angleDelta.y / 120 * 48,
                                                                      view.originY + view.contentHeight - view.height))
}
