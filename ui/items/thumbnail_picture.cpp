#include "thumbnail_picture.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>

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

// The placeholder drawn over `box` (its picture covering `target`), at the painter's device pixel ratio. The
// thumbnails of a page share one size, so the last rendering is kept: a row without an image then costs a copy
// instead of an SVG rendering.
void paint_placeholder(QPainter* painter, const QRectF& box, const QRectF& target) {
    thread_local QImage kept;
    thread_local QRectF kept_target;
    const qreal ratio = painter->device()->devicePixelRatioF();
    const QSize pixels = (box.size() * ratio).toSize();
    if (kept.size() != pixels || kept.devicePixelRatio() != ratio || kept_target != target) {
        kept = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        kept.setDevicePixelRatio(ratio);
        kept.fill(Qt::transparent);
        QPainter p(&kept);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        placeholder_renderer().render(&p, target);
        kept_target = target;
    }
    painter->drawImage(box.topLeft(), kept);
}

// `size` scaled uniformly until it covers `box`, centred on it.
QRectF covering(QSizeF size, const QRectF& box) {
    size.scale(box.size(), Qt::KeepAspectRatioByExpanding);
    return QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                  size.height());
}

// The captions' font: the application's family, semi-bold, at `pixels`.
QFont caption_font(int pixels) {
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(QFont::DemiBold);
    return font;
}

const QString live_text = QStringLiteral("EN DIRECT");
const QString new_text = QStringLiteral("Nouveau");
constexpr qreal kBadgeHeight = 20;
constexpr qreal kBarHeight = 4;

// A 4-px rounded badge of `ground` with `text` in `ink`: centred, or from 5 px in and elided at the right.
void paint_badge(QPainter* painter, const QRectF& box, QColor ground, const QFont& font, QColor ink,
                 const QString& text, bool centred) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(ground);
    painter->drawRoundedRect(box, 4, 4);
    painter->setFont(font);
    painter->setPen(ink);
    if (centred) {
        painter->drawText(box, Qt::AlignCenter, text);
        return;
    }
    const QRectF line = box.adjusted(5, 0, -5, 0);
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(font).elidedText(text, Qt::ElideRight, line.width()));
}

}  // namespace

ThumbnailPicture::ThumbnailPicture(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void ThumbnailPicture::set_image(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<QImage>()) return;
    const QImage picture = value.value<QImage>();
    if (same_property_value(image_, picture)) return;
    image_ = picture;
    update();
    emit image_changed();
}

void ThumbnailPicture::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickPaintedItem::geometryChange(new_geometry, old_geometry);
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
        const qreal label = std::min(w - 12, QFontMetricsF(caption_font(12)).horizontalAdvance(duration_) + 10);
        duration_box_ = QRectF(w - label - 6, h - kBadgeHeight - (bar ? 10 : 6), label, kBadgeHeight);
    }
    new_box_ = is_new_ ? QRectF(6, 6, 64, kBadgeHeight) : QRectF();
    update();
    emit boxes_changed();
}

void ThumbnailPicture::paint(QPainter* painter) {
    if (width() <= 0 || height() <= 0) return;
    const QRectF box(0, 0, width(), height());
    QPainterPath outline;
    outline.addRoundedRect(box, radius_, radius_);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->fillPath(outline, QColor(0x17, 0x1A, 0x20));
    painter->setClipPath(outline);
    // An opaque image covers the whole placeholder.
    if (image_.isNull() || image_.hasAlphaChannel()) paint_placeholder(painter, box, covering(QSizeF(320, 180), box));
    if (!image_.isNull()) painter->drawImage(covering(QSizeF(image_.size()), box), image_);
    if (highlighted_) {
        // A 2-px border inside the outline.
        painter->setPen(QPen(QColor(0x55, 0xDE, 0xC5), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), radius_ - 1, radius_ - 1);
    }
    if (!progress_box_.isNull()) {
        // Track and fill, cut by the outline, so the bar follows the rounded corners.
        painter->fillRect(progress_box_, QColor(0xFF, 0xFF, 0xFF, 0x55));
        QRectF fill = progress_box_;
        fill.setWidth(width() * std::clamp(progress_, 0.0, 1.0));
        painter->fillRect(fill, QColor(0x55, 0xDE, 0xC5));
    }
    painter->setClipping(false);
    if (!live_box_.isNull())
        paint_badge(painter, live_box_, QColor(0xC6, 0x28, 0x28), caption_font(11), Qt::white, live_text, true);
    if (!duration_box_.isNull())
        paint_badge(painter, duration_box_, QColor(0, 0, 0, 0xCC), caption_font(12), Qt::white, duration_, false);
    if (!new_box_.isNull())
        paint_badge(painter, new_box_, QColor(0x55, 0xDE, 0xC5), caption_font(11), QColor(0x06, 0x23, 0x1F),
                    new_text, true);
}

}  // namespace brisquelle
