#include "thumbnail_picture.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

#include "picture_cache.h"
#include "svg_picture.h"
#include "text_picture.h"

namespace brisquelle {
namespace {

// The placeholder: a dark 16:9 ground with a rounded play triangle in its middle.
const QByteArray placeholder_svg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 320 180\"><rect width=\"320\" height=\"180\" "
    "fill=\"#181C23\"/><g transform=\"translate(136 66) scale(2)\" fill=\"#39404C\"><path d=\"M4 4.700v14.600a.8.8 "
    "0 0 0 1.200.7l13-7.300a.8.8 0 0 0 0-1.400L5.200 4A.8.8 0 0 0 4 4.700z\"/></g></svg>";

QSvgRenderer& placeholder_renderer() {
    static QSvgRenderer renderer(placeholder_svg);
    return renderer;
}

// `size` scaled uniformly until it covers `box`, centred on it.
QRectF covering(QSizeF size, const QRectF& box) {
    size.scale(box.size(), Qt::KeepAspectRatioByExpanding);
    return QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                  size.height());
}

const QString live_text = QStringLiteral("EN DIRECT");
const QString new_text = QStringLiteral("Nouveau");
constexpr qreal kBadgeHeight = 20;
constexpr qreal kBarHeight = 4;
const QColor ground_colour(0x17, 0x1A, 0x20);
const QColor mint(0x55, 0xDE, 0xC5);
const QColor track_colour(0xFF, 0xFF, 0xFF, 0x55);
constexpr qreal kDisc = 32;
constexpr qreal kHeart = 18;

// The whole device pixels that cover `box` (item pixels).
QRect device_box(const QRectF& box, qreal ratio) {
    const int left = int(std::floor(box.left() * ratio)), top = int(std::floor(box.top() * ratio));
    return QRect(QPoint(left, top), QPoint(int(std::ceil(box.right() * ratio)) - 1,
                                           int(std::ceil(box.bottom() * ratio)) - 1));
}

// The layer that shows `pixels` (device pixels of the item) of the picture `paint` draws in item pixels,
// rasterised once for `key`, and kept while `source` (when not null: the image it draws) is held elsewhere.
template <class Paint>
PictureLayer part_layer(const PictureKey& key, const QRect& pixels, qreal ratio, Paint&& paint,
                        const QImage& source = QImage()) {
    if (pixels.isEmpty()) return {};  // a badge squeezed out by a narrow thumbnail
    const auto make = [&] {
        QImage made = transparent_picture(pixels.size(), ratio);
        QPainter painter(&made);
        prepare_painter(painter, QPointF(pixels.topLeft()) / ratio);
        paint(painter);
        return made;
    };
    const QImage picture = source.isNull() ? picture_cache().get(key.bytes(), make)
                                           : picture_cache().get(key.bytes(), source, make);
    return PictureLayer{picture, QRectF(QPointF(pixels.topLeft()) / ratio, QSizeF(pixels.size()) / ratio), {}};
}

// A 4-px rounded badge of `ground` with `text` in `ink`: centred, or from 5 px in and elided at the right.
void paint_badge(QPainter& painter, const QRectF& box, QColor ground, const QFont& font, QColor ink,
                 const QString& text, bool centred) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    painter.drawRoundedRect(box, 4, 4);
    painter.setFont(font);
    painter.setPen(ink);
    if (centred) {
        painter.drawText(box, Qt::AlignCenter, text);
        return;
    }
    const QRectF line = box.adjusted(5, 0, -5, 0);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(text, Qt::ElideRight, line.width()));
}

// The key of a picture of `kind` drawn in `box`, which `covered` holds: it depends on the box's size and where
// it falls within a device pixel.
PictureKey placed_key(const char* kind, const QRectF& box, const QRect& covered, qreal ratio) {
    PictureKey key(kind);
    key << ratio << box.size().width() << box.size().height() << box.left() * ratio - covered.left()
        << box.top() * ratio - covered.top();
    return key;
}

// A badge's layer: its picture depends on its kind, text, size and where it falls within a device pixel.
PictureLayer badge_layer(const char* kind, const QRectF& box, qreal ratio, QColor ground, int pixels, QColor ink,
                         const QString& text, bool centred) {
    const QRect covered = device_box(box, ratio);
    PictureKey key = placed_key(kind, box, covered, ratio);
    key << text;
    return part_layer(key, covered, ratio, [&](QPainter& painter) {
        paint_badge(painter, box, ground, text_font(pixels, QFont::DemiBold), ink, text, centred);
    });
}

}  // namespace

ThumbnailPicture::ThumbnailPicture(QQuickItem* parent) : PictureItem(parent) {
    setAntialiasing(true);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

void ThumbnailPicture::set_image(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<QImage>()) return;
    const QImage picture = value.value<QImage>();
    if (same_property_value(image_, picture)) return;
    image_ = picture;
    refresh();
    emit image_changed();
}

void ThumbnailPicture::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    PictureItem::geometryChange(new_geometry, old_geometry);
    if (new_geometry.size() != old_geometry.size()) layout();
}

void ThumbnailPicture::layout() {
    const qreal w = width();
    const qreal h = height();
    const bool bar = progress_ > 0;
    progress_box_ = bar ? QRectF(0, h - kBarHeight, w, kBarHeight) : QRectF();
    live_box_ = live_ ? QRectF(w - 82, h - 26, 76, kBadgeHeight) : QRectF();
    duration_box_ = QRectF();
    if (!live_ && !duration_.isEmpty()) {
        // Hugs its text, keeps 6 px from either side, and sits clear of the bar.
        const qreal label = std::min(w - 12, duration_advance_ + 10);
        duration_box_ = QRectF(w - label - 6, h - kBadgeHeight - (bar ? 10 : 6), label, kBadgeHeight);
    }
    new_box_ = is_new_ ? QRectF(6, 6, 64, kBadgeHeight) : QRectF();
    favorite_box_ = show_favorite_ ? QRectF(w - kDisc - 6, 6, kDisc, kDisc) : QRectF();
    hover_at(pointer_);
    refresh();
    emit boxes_changed();
}

void ThumbnailPicture::measure_duration() {
    duration_advance_ = QFontMetricsF(text_font(12, QFont::DemiBold)).horizontalAdvance(duration_);
}

void ThumbnailPicture::hover_at(std::optional<QPointF> pointer) {
    pointer_ = pointer;
    const bool over = pointer_ && on_disc(*pointer_);
    if (over == disc_hovered_) return;
    disc_hovered_ = over;
    refresh();
}

// The item follows the pointer without taking the hover, which the row or card it sits in keeps.
void ThumbnailPicture::hoverEnterEvent(QHoverEvent* event) {
    hover_at(event->position());
    event->ignore();
}
void ThumbnailPicture::hoverMoveEvent(QHoverEvent* event) {
    hover_at(event->position());
    event->ignore();
}
void ThumbnailPicture::hoverLeaveEvent(QHoverEvent* event) {
    hover_at(std::nullopt);
    event->ignore();
}

void ThumbnailPicture::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton && on_disc(event->position());
    event->setAccepted(pressed_);
}

void ThumbnailPicture::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click on the disc stays the heart's, as its first one.
    event->setAccepted(event->button() == Qt::LeftButton && on_disc(event->position()));
}

void ThumbnailPicture::mouseReleaseEvent(QMouseEvent* event) {
    const bool clicked = pressed_ && event->button() == Qt::LeftButton && on_disc(event->position());
    pressed_ = false;
    if (clicked) emit favorite_clicked();
}

void ThumbnailPicture::mouseUngrabEvent() { pressed_ = false; }

std::vector<PictureLayer> ThumbnailPicture::make_layers() const {
    std::vector<PictureLayer> layers;
    if (width() <= 0 || height() <= 0) return layers;
    const qreal ratio = pixel_ratio();
    const QRectF box(0, 0, width(), height());
    const QRect whole(QPoint(0, 0), device_pixels(box.size(), ratio));
    QPainterPath outline;
    outline.addRoundedRect(box, radius_, radius_);

    // The ground and the picture, cut to the outline: one for every row of this size without an image, one per
    // image and size otherwise. An opaque image covers the whole placeholder.
    const bool image = !image_.isNull();
    const bool placeholder = !image || image_.hasAlphaChannel();
    PictureKey base("thumbnail.base");
    base << ratio << box.width() << box.height() << radius_ << (image ? image_.cacheKey() : qint64(0));
    layers.push_back(part_layer(base, whole, ratio, [&](QPainter& painter) {
        painter.fillPath(outline, ground_colour);
        painter.setClipPath(outline);
        if (placeholder) placeholder_renderer().render(&painter, covering(QSizeF(320, 180), box));
        if (image) painter.drawImage(covering(QSizeF(image_.size()), box), image_);
    }, image_));
    if (highlighted_) {
        PictureKey ring("thumbnail.ring");
        ring << ratio << box.width() << box.height() << radius_;
        layers.push_back(part_layer(ring, whole, ratio, [&](QPainter& painter) {
            // A 2-px border inside the outline.
            painter.setClipPath(outline);
            painter.setPen(QPen(mint, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius_ - 1, radius_ - 1);
        }));
    }
    if (!progress_box_.isNull()) {
        // Track and fill across the whole width, cut by the outline so the bar follows the rounded corners; the
        // fill shows its left part only.
        const QRect strip = device_box(progress_box_, ratio);
        for (const auto& [kind, colour] : {std::pair{"thumbnail.track", track_colour}, std::pair{"thumbnail.fill", mint}}) {
            PictureKey key(kind);
            key << ratio << box.width() << box.height() << radius_;
            layers.push_back(part_layer(key, strip, ratio, [&](QPainter& painter) {
                painter.setClipPath(outline);
                painter.fillRect(progress_box_, colour);
            }));
        }
        PictureLayer& fill = layers.back();
        const qreal filled = width() * std::clamp(progress_, 0.0, 1.0);
        fill.source = QRectF(0, 0, filled * ratio, strip.height());
        fill.rect.setWidth(filled);
    }
    if (!live_box_.isNull())
        layers.push_back(badge_layer("thumbnail.live", live_box_, ratio, QColor(0xC6, 0x28, 0x28), 11, Qt::white,
                                     live_text, true));
    if (!duration_box_.isNull())
        layers.push_back(badge_layer("thumbnail.duration", duration_box_, ratio, QColor(0, 0, 0, 0xCC), 12,
                                     Qt::white, duration_, false));
    if (!new_box_.isNull())
        layers.push_back(badge_layer("thumbnail.new", new_box_, ratio, mint, 11, QColor(0x06, 0x23, 0x1F), new_text,
                                     true));
    if (!favorite_box_.isNull()) {
        // The disc, darker under the pointer, and the heart 7 px in from its corner.
        const QRect covered = device_box(favorite_box_, ratio);
        PictureKey disc = placed_key("thumbnail.disc", favorite_box_, covered, ratio);
        disc << disc_hovered_;
        layers.push_back(part_layer(disc, covered, ratio, [&](QPainter& painter) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, disc_hovered_ ? 0xE0 : 0xA0));
            painter.drawEllipse(favorite_box_);
        }));
        const QImage heart = svg_picture(*shared_svg_renderer(favorite_icon_), favorite_icon_, QSizeF(kHeart, kHeart),
                                         ratio, true, favorite_ ? mint : QColor(Qt::white));
        layers.push_back(PictureLayer{heart, QRectF(favorite_box_.topLeft() + QPointF(7, 7),
                                                    QSizeF(heart.size()) / ratio), {}});
    }
    return layers;
}

}  // namespace brisquelle
