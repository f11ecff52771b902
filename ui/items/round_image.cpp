#include "round_image.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include "picture_cache.h"

namespace brisquelle {

RoundImage::RoundImage(QQuickItem* parent) : PictureItem(parent) { setAntialiasing(true); }

void RoundImage::set_logo(const QVariant& value) {
    const QImage picture = value.metaType() == QMetaType::fromType<QImage>() ? value.value<QImage>() : QImage();
    logo_ = value;
    if (same_property_value(image_, picture)) return;
    image_ = picture;
    refresh();
    emit logo_changed();
}

std::vector<PictureLayer> RoundImage::make_layers() const {
    if (width() <= 0 || height() <= 0) return {};
    const qreal ratio = pixel_ratio();
    const QSizeF size(width(), height());
    PictureKey key("avatar");
    key << ratio << size.width() << size.height() << qint64(color_.rgba()) << has_logo_;
    if (has_logo_)
        key << image_.cacheKey();
    else
        key << initial_;
    const QImage picture = picture_cache().get(key.bytes(), [&] {
        QImage made = transparent_picture(device_pixels(size, ratio), ratio);
        QPainter painter(&made);
        prepare_painter(painter);
        const QRectF box(QPointF(0, 0), size);
        QPainterPath disc;
        disc.addEllipse(box);
        painter.fillPath(disc, color_);
        if (!has_logo_) {
            QFont font;
            font.setPixelSize(int(size.width() * 0.42));
            font.setWeight(QFont::DemiBold);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(box, Qt::AlignCenter, initial_);
        } else if (!image_.isNull()) {
            QSizeF covered = QSizeF(image_.size());
            covered.scale(size, Qt::KeepAspectRatioByExpanding);
            painter.setClipPath(disc);
            painter.drawImage(QRectF((size.width() - covered.width()) / 2, (size.height() - covered.height()) / 2,
                                     covered.width(), covered.height()),
                              image_);
        }
        return made;
    });
    return {whole_layer(picture, ratio)};
}

}  // namespace brisquelle
