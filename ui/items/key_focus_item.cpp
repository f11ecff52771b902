#include "key_focus_item.h"

#include <QFocusEvent>

namespace brisquelle {
namespace {

// Focus that leaves and comes back with the window's activation or a popup: the item's own focus is unchanged.
bool passing(Qt::FocusReason reason) {
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

}  // namespace

void KeyFocusItem::focusInEvent(QFocusEvent* event) {
    QQuickItem::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (!passing(reason)) {
        by_keyboard_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                       reason == Qt::ShortcutFocusReason;
    }
    set_keyboard_focus(by_keyboard_);
}

void KeyFocusItem::focusOutEvent(QFocusEvent* event) {
    QQuickItem::focusOutEvent(event);
    if (!passing(event->reason())) by_keyboard_ = false;
    set_keyboard_focus(false);
}

void KeyFocusItem::set_keyboard_focus(bool on) {
    if (keyboard_focus_ == on) return;
    keyboard_focus_ = on;
    emit keyboard_focus_changed();
}

}  // namespace brisquelle
