/*
 * Paints a channel's disc into one image and gives it to the item as a single layer. Setting a
 * logo reduces the variant to an image and asks for a polish, in which make_layers fetches the
 * picture by a key built from its inputs. Whatever the painting reads must be in that key, or two
 * different discs would share one picture.
 */
#include "round_image.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include "picture_cache.h"

namespace brisquelle {

QImage channel_disc_picture(QSizeF size, qreal ratio, const QColor& color, bool has_logo, const QImage& logo,
                            const QString& initial) {
    PictureKey key("avatar");
    key << ratio << size.width() << size.height() << qint64(color.rgba()) << has_logo;
    // Only what is drawn enters the key: with a logo, a changed initial still finds the same
    // picture.
    if (has_logo)
        key << logo.cacheKey();
    else
        key << initial;
    return picture_cache().get(key.bytes(), [&] {
        QImage made = transparent_picture(device_pixels(size, ratio), ratio);
        QPainter painter(&made);
        prepare_painter(painter);
        const QRectF box(QPointF(0, 0), size);
        QPainterPath disc;
        disc.addEllipse(box);
        painter.fillPath(disc, color);
        if (!has_logo) {
            QFont font;
            font.setPixelSize(int(size.width() * 0.42));
            font.setWeight(QFont::DemiBold);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(box, Qt::AlignCenter, initial);
        } else if (!logo.isNull()) {
            // A 200x100 logo on a 40x40 disc grows to 80x40 and starts at x = -20, so the clip
            // keeps its middle.
            QSizeF covered = QSizeF(logo.size());
            covered.scale(size, Qt::KeepAspectRatioByExpanding);
            painter.setClipPath(disc);
            painter.drawImage(QRectF((size.width() - covered.width()) / 2, (size.height() - covered.height()) / 2,
                                     covered.width(), covered.height()),
                              logo);
        }
        return made;
    });
}

QImage logo_image(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<QImage>() ? value.value<QImage>() : QImage();
}

RoundImage::RoundImage(QQuickItem* parent) : PictureItem(parent) { setAntialiasing(true); }

void RoundImage::set_logo(const QVariant& value) {
    const QImage picture = logo_image(value);
    // Kept even when the image is unchanged, so that logo() returns the last value given without a
    // repaint or signal.
    logo_ = value;
    if (same_property_value(image_, picture)) return;
    image_ = picture;
    refresh();
    emit logo_changed();
}

std::vector<PictureLayer> RoundImage::make_layers() const {
    if (width() <= 0 || height() <= 0) return {};
    const qreal ratio = pixel_ratio();
    return {whole_layer(channel_disc_picture(QSizeF(width(), height()), ratio, color_, has_logo_, image_, initial_),
                        ratio)};
}

}  // namespace brisquelle
