#include "round_image.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace brisquelle {

RoundImage::RoundImage(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void RoundImage::set_logo(const QVariant& value) {
    const QImage picture = value.metaType() == QMetaType::fromType<QImage>() ? value.value<QImage>() : QImage();
    logo_ = value;
    if (same_property_value(image_, picture)) return;
    image_ = picture;
    update();
    emit logo_changed();
}

void RoundImage::paint(QPainter* painter) {
    if (width() <= 0 || height() <= 0) return;
    const QRectF box(0, 0, width(), height());
    QPainterPath disc;
    disc.addEllipse(box);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->fillPath(disc, color_);
    if (!has_logo_) {
        QFont font;
        font.setPixelSize(int(width() * 0.42));
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(Qt::white);
        painter->drawText(box, Qt::AlignCenter, initial_);
        return;
    }
    if (image_.isNull()) return;
    QSizeF covered = QSizeF(image_.size());
    covered.scale(width(), height(), Qt::KeepAspectRatioByExpanding);
    const QRectF target((width() - covered.width()) / 2, (height() - covered.height()) / 2, covered.width(),
                        covered.height());
    painter->setClipPath(disc);
    painter->drawImage(target, image_);
}

}  // namespace brisquelle
