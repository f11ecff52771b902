#include "round_image.h"

#include <QPainter>
#include <QPainterPath>

namespace brisquelle {

RoundImage::RoundImage(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void RoundImage::paint(QPainter* painter) {
    if (image_.isNull() || width() <= 0 || height() <= 0) return;
    QSizeF covered = QSizeF(image_.size());
    covered.scale(width(), height(), Qt::KeepAspectRatioByExpanding);
    const QRectF target((width() - covered.width()) / 2, (height() - covered.height()) / 2, covered.width(),
                        covered.height());
    QPainterPath disc;
    disc.addEllipse(QRectF(0, 0, width(), height()));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(disc);
    painter->drawImage(target, image_);
}

}  // namespace brisquelle
