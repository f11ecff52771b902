// The vertical scroll bar of a Flickable, drawn and handled as the toolkit's standard (Basic) bar: 2 px of
// padding around a rounded handle in the window's mid grey at 0.75 opacity, its dark grey while pressed, at
// least as long as the bar is wide. Dragging the handle scrolls the view; a press on the track puts the
// handle's middle under the pointer, then drags it. The wheel goes on to the view. AsNeeded shows the handle
// while the view moves, the pointer is over the bar or it is pressed, and fades it 450 ms after.
// Qt's own bar is written again here only because loading the toolkit's controls for it costs more than the
// window's whole first frame; the toolkit is loaded when a menu or a field first needs it.
pragma ComponentBehavior: Bound
import QtQuick

Item {
    id: bar

    // The same values as the toolkit's ScrollBar.policy.
    enum Policy { AsNeeded, AlwaysOff, AlwaysOn }

    required property Flickable view
    property int policy: VerticalScrollBar.AsNeeded
    readonly property bool pressed: area.pressed
    readonly property bool hovered: area.containsMouse
    readonly property bool active: pressed || hovered || view.movingVertically
    // The view's visible part and where it starts, as fractions of the content.
    readonly property real size: Math.min(1, view.visibleArea.heightRatio)
    readonly property real position: view.visibleArea.yPosition
    readonly property real minimum_size: height > 0 ? width / height : 0
    readonly property real available_height: Math.max(0, height - 4)
    // The handle's place and length in fractions of the track: a handle held at the minimum length moves over
    // what that leaves.
    readonly property real handle_start: bar.minimum_size > bar.size && bar.size !== 1
        ? bar.position / (1 - bar.size) * (1 - bar.minimum_size) : bar.position
    readonly property real visual_position: Math.max(0, Math.min(bar.handle_start, Math.max(0, 1 - bar.visual_size)))
    readonly property real visual_size: Math.max(0, Math.min(Math.max(bar.size, bar.minimum_size)
        + Math.min(0, bar.handle_start), Math.max(0, 1 - bar.handle_start)))

    // A point of the track as a position of the view, the minimum length's share taken back out.
    function logical(fraction: real): real {
        return bar.minimum_size > bar.size && bar.minimum_size !== 1
            ? fraction * (1 - bar.size) / (1 - bar.minimum_size) : fraction
    }
    function position_at(y: real): real {
        return bar.available_height > 0 ? bar.logical((y - 2) / bar.available_height) : 0
    }
    function scroll_to(fraction: real) {
        const clamped = Math.max(0, Math.min(fraction, 1 - bar.size))
        bar.view.contentY = bar.view.originY + clamped * bar.view.contentHeight
    }

    parent: view
    x: view.width - width
    width: 10
    height: view.height
    visible: policy !== VerticalScrollBar.AlwaysOff
    Accessible.role: Accessible.ScrollBar

    Rectangle {
        id: handle
        objectName: "scroll_bar_handle"
        x: 2
        y: 2 + bar.visual_position * bar.available_height
        width: Math.max(0, bar.width - 4)
        height: bar.visual_size * bar.available_height
        radius: width / 2
        color: bar.pressed ? bar.view.palette.dark : bar.view.palette.mid
        opacity: 0

        states: State {
            name: "active"
            when: bar.policy === VerticalScrollBar.AlwaysOn || (bar.active && bar.size < 1)
            PropertyChanges { handle.opacity: 0.75 }
        }
        transitions: Transition {
            from: "active"
            SequentialAnimation {
                PauseAnimation { duration: 450 }
                NumberAnimation { target: handle; property: "opacity"; duration: 200; to: 0 }
            }
        }
    }

    MouseArea {
        id: area
        // Where the pointer holds the handle, as a fraction of the content.
        property real offset: 0

        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        onPressed: mouse => {
            const sz = Math.max(bar.size, bar.logical(bar.minimum_size))
            area.offset = bar.position_at(mouse.y) - bar.position
            if (area.offset < 0 || area.offset > sz) area.offset = sz / 2
            bar.scroll_to(bar.position_at(mouse.y) - area.offset)
        }
        onPositionChanged: mouse => { if (area.pressed) bar.scroll_to(bar.position_at(mouse.y) - area.offset) }
        onReleased: mouse => {
            if (mouse.y >= 2 && mouse.y < bar.height - 2) bar.scroll_to(bar.position_at(mouse.y) - area.offset)
        }
    }
}
