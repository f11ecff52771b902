/*
 * Rasterises SVG documents to fit a box, reusing both the parsed renderers and the finished
 * pictures. make_layers passes the item's renderer and document text to svg_picture together: the
 * renderer draws, while the text identifies the picture in the key, so the two must match.
 */
#include "svg_picture.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include "picture_cache.h"

namespace brisquelle {

std::shared_ptr<QSvgRenderer> shared_svg_renderer(const QString& svg) {
    // Entries are never removed, so each distinct document stays parsed until the program ends.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    std::shared_ptr<QSvgRenderer>& renderer = renderers[svg];
    if (!renderer) renderer = std::make_shared<QSvgRenderer>(svg.toUtf8());
    return renderer;
}

QImage svg_picture(QSvgRenderer& renderer, const QString& svg, QSizeF size, qreal ratio, bool tinted,
                   const QColor& tint) {
    if (svg.isEmpty() || !renderer.isValid() || size.isEmpty()) return {};
    PictureKey key("svg");
    // An untinted picture puts 0 in place of the tint, so changing an unused tint makes no second
    // copy.
    key << ratio << size.width() << size.height() << tinted << (tinted ? qint64(tint.rgba()) : qint64(0)) << svg;
    return picture_cache().get(key.bytes(), [&] {
        QSizeF drawn = renderer.viewBoxF().size();
        if (drawn.isEmpty()) drawn = QSizeF(renderer.defaultSize());
        // A 24x12 drawing in a 48x48 box becomes 48x24 and starts at y = 12.
        drawn.scale(size, Qt::KeepAspectRatio);
        // Drawn at device pixels, so the tint covers exactly the rendered coverage and nothing is resampled.
        QImage made = transparent_picture(device_pixels(size, ratio), ratio);
        QPainter painter(&made);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2,
                                         drawn.width(), drawn.height()));
        if (tinted) {
            // Must follow the rendering: the tint replaces the colours but is scaled by the alpha
            // already there, so a half-covered edge pixel gets half the tint's opacity.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(QRectF(QPointF(0, 0), size), tint);
        }
        return made;
    });
}

SvgPicture::SvgPicture(QQuickItem* parent) : PictureItem(parent) {}

std::vector<PictureLayer> SvgPicture::make_layers() const {
    const qreal ratio = pixel_ratio();
    const QImage picture = svg_picture(*renderer_, svg_, QSizeF(width(), height()), ratio, tinted_, tint_);
    if (picture.isNull()) return {};
    return {whole_layer(picture, ratio)};
}

}  // namespace brisquelle
