#include "thumbnail_picture.h"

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

QSvgRenderer& placeholder() {
    static QSvgRenderer renderer(placeholder_svg);
    return renderer;
}

// `size` scaled uniformly until it covers `box`, centred on it.
QRectF covering(QSizeF size, const QRectF& box) {
    size.scale(box.size(), Qt::KeepAspectRatioByExpanding);
    return QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                  size.height());
}

}  // namespace

ThumbnailPicture::ThumbnailPicture(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void ThumbnailPicture::paint(QPainter* painter) {
    if (width() <= 0 || height() <= 0) return;
    const QRectF box(0, 0, width(), height());
    QPainterPath outline;
    outline.addRoundedRect(box, radius_, radius_);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(outline);
    placeholder().render(painter, covering(QSizeF(320, 180), box));
    if (!image_.isNull()) painter->drawImage(covering(QSizeF(image_.size()), box), image_);
}

ThumbnailBar::ThumbnailBar(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

qreal ThumbnailBar::fill_width() const { return width() * std::clamp(progress_, 0.0, 1.0); }

void ThumbnailBar::paint(QPainter* painter) {
    if (width() <= 0 || height() <= 0) return;
    // The thumbnail's outline, in this item's coordinates (the bar is its bottom strip).
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, height() - outline_height_, width(), outline_height_), radius_, radius_);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipPath(outline);
    painter->fillRect(QRectF(0, 0, width(), height()), QColor(0xFF, 0xFF, 0xFF, 0x55));
    painter->fillRect(QRectF(0, 0, fill_width(), height()), QColor(0x55, 0xDE, 0xC5));
}

}  // namespace brisquelle
