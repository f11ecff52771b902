/*
 * Turns hover, enabled state, ring and icon into up to two picture layers, and a left press and
 * release into a click. The event handlers change `hovered_` and `pressed_`; make_layers() reads
 * the hover through color(), while the press has no look of its own. Whatever alters the look
 * calls refresh(), and the derived colours are announced by their own signals. Disc and icon are
 * separate pictures, so buttons that differ in icon can still share a disc.
 */
#include "icon_button_item.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "picture_cache.h"

namespace brisquelle {

IconButtonItem::IconButtonItem(QQuickItem* parent) : PictureItem(parent) {
    setImplicitSize(40, 40);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::PointingHandCursor);
}

IconButtonBorder* IconButtonItem::border() {
    if (border_ == nullptr) {
        // The button is the ring's QObject parent and so deletes it. make_layers() tests `border_`
        // directly, so drawing never creates a ring object.
        border_ = new IconButtonBorder(this);
        connect(border_, &IconButtonBorder::color_changed, this, [this] { refresh(); });
        connect(border_, &IconButtonBorder::width_changed, this, [this] { refresh(); });
    }
    return border_;
}

QColor IconButtonItem::color() const {
    return hovered_ && isEnabled() ? QColor(0xFF, 0xFF, 0xFF, 0x1F) : QColor(Qt::transparent);
}

QColor IconButtonItem::tint() const { return isEnabled() ? QColor(0xF3, 0xF5, 0xF7) : QColor(0x6F, 0x76, 0x83); }

std::vector<PictureLayer> IconButtonItem::make_layers() const {
    std::vector<PictureLayer> layers;
    if (width() <= 0 || height() <= 0) return layers;
    const qreal ratio = pixel_ratio();
    const QSizeF size(width(), height());
    const QColor fill = color();
    // A fully transparent or non-positive ring counts as none. The key then holds 0 and
    // transparent, so ringless buttons of one size and fill share a picture whatever their border
    // says.
    const qreal ring = border_ != nullptr && border_->color().alpha() > 0 ? std::max<qreal>(border_->width(), 0) : 0;
    if (fill.alpha() > 0 || ring > 0) {
        const QColor ring_color = ring > 0 ? border_->color() : QColor(Qt::transparent);
        PictureKey key("button disc");
        key << ratio << size.width() << size.height() << qint64(fill.rgba()) << ring << qint64(ring_color.rgba());
        const QImage disc = picture_cache().get(key.bytes(), [&] {
            QImage made = transparent_picture(device_pixels(size, ratio), ratio);
            QPainter painter(&made);
            prepare_painter(painter);
            // As a rectangle draws its border: inside the bounds, the fill within it, the radius less the ring's.
            const qreal radius = std::min(size.width(), size.height()) / 2;
            QPainterPath outer;
            outer.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
            QPainterPath inner;
            const QRectF inside = QRectF(QPointF(0, 0), size).adjusted(ring, ring, -ring, -ring);
            // A 40 by 40 button with a ring of 2 has an inner shape 36 wide with radius 18. From a
            // ring of 20 on, nothing is left inside and the ring fills the whole disc.
            if (!inside.isEmpty()) inner.addRoundedRect(inside, radius - ring, radius - ring);
            painter.fillPath(inner, fill);
            // The inner shape is cut out so that a translucent ring does not blend over the fill.
            if (ring > 0) painter.fillPath(outer.subtracted(inner), ring_color);
            return made;
        });
        layers.push_back(whole_layer(disc, ratio));
    }
    if (renderer_ != nullptr) {
        const QImage icon = svg_picture(*renderer_, icon_, QSizeF(icon_size_, icon_size_), ratio, true, tint());
        if (!icon.isNull()) {
            PictureLayer layer = whole_layer(icon, ratio);
            // A 24 pixel icon in a 40 pixel button moves by 8 on both axes.
            layer.rect.translate((size.width() - icon_size_) / 2, (size.height() - icon_size_) / 2);
            layers.push_back(layer);
        }
    }
    return layers;
}

void IconButtonItem::set_hovered(bool hovered) {
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    refresh();
    emit color_changed();
}

// Hover goes on to the items beneath and around (the player shows its controls while the pointer is over them).
void IconButtonItem::hoverEnterEvent(QHoverEvent* event) {
    set_hovered(true);
    event->ignore();
}

void IconButtonItem::hoverMoveEvent(QHoverEvent* event) { event->ignore(); }

void IconButtonItem::hoverLeaveEvent(QHoverEvent* event) {
    set_hovered(false);
    event->ignore();
}

// The base version would ignore the press; leaving it accepted makes this item the grabber, so the
// release arrives here.
void IconButtonItem::mousePressEvent(QMouseEvent*) { pressed_ = true; }

void IconButtonItem::mouseReleaseEvent(QMouseEvent* event) {
    const bool inside = pressed_ && contains(event->position());
    pressed_ = false;
    // Last: a click may remove the button.
    if (inside) emit clicked();
}

// Another item may take the grab during a press, for example a list that starts to scroll; no
// click may follow then.
void IconButtonItem::mouseUngrabEvent() { pressed_ = false; }

void IconButtonItem::itemChange(ItemChange change, const ItemChangeData& value) {
    PictureItem::itemChange(change, value);
    if (change == ItemEnabledHasChanged) {
        // A disabled button gets no hover events: it forgets the pointer and looks disabled at once.
        if (!value.boolValue) {
            pressed_ = false;
            // Set directly rather than through set_hovered(), as the refresh and signal below
            // serve both changes.
            hovered_ = false;
        }
        refresh();
        emit color_changed();
        emit tint_changed();
    } else if (change == ItemVisibleHasChanged && !value.boolValue) {
        // A button hidden under the pointer must not come back with its veil or a half-finished
        // press.
        pressed_ = false;
        set_hovered(false);
    }
}

}  // namespace brisquelle
