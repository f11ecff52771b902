/*
 * Turns raw hover, mouse and key events into the tile's hovered state and its two activation
 * signals. A click needs a left press remembered in pressed_ until the release; losing the mouse
 * grab in between cancels it.
 */
#include "video_tile_item.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

namespace brisquelle {

VideoTileItem::VideoTileItem(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemIsFocusScope);
    setActiveFocusOnTab(true);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::PointingHandCursor);
}

void VideoTileItem::set_hovered(bool value) {
    if (hovered_ == value) return;
    hovered_ = value;
    emit hovered_changed();
}

void VideoTileItem::hoverEnterEvent(QHoverEvent* /*event*/) { set_hovered(!disabled_); }

void VideoTileItem::hoverLeaveEvent(QHoverEvent* /*event*/) { set_hovered(false); }

void VideoTileItem::mousePressEvent(QMouseEvent* event) { pressed_ = event->button() == Qt::LeftButton; }

void VideoTileItem::mouseReleaseEvent(QMouseEvent* event) {
    // The release also arrives when the pointer has left the tile during the press, so its
    // position is checked.
    const bool clicked = pressed_ && event->button() == Qt::LeftButton && contains(event->position());
    pressed_ = false;
    if (clicked) emit pointer_clicked(event->position());
}

void VideoTileItem::mouseUngrabEvent() { pressed_ = false; }

void VideoTileItem::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (disabled_ || (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space)) {
        event->ignore();
        return;
    }
    event->accept();
    // Repeats are accepted above but not reported, so a held key does not travel on to the parent
    // item.
    if (!event->isAutoRepeat()) emit key_activated();
}

}  // namespace brisquelle
