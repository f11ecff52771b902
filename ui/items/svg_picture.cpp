#include "svg_picture.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include "picture_cache.h"

namespace brisquelle {

std::shared_ptr<QSvgRenderer> shared_svg_renderer(const QString& svg) {
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    std::shared_ptr<QSvgRenderer>& renderer = renderers[svg];
    if (!renderer) renderer = std::make_shared<QSvgRenderer>(svg.toUtf8());
    return renderer;
}

SvgPicture::SvgPicture(QQuickItem* parent) : PictureItem(parent) {}

std::vector<PictureLayer> SvgPicture::make_layers() const {
    if (svg_.isEmpty() || !renderer_->isValid() || width() <= 0 || height() <= 0) return {};
    const qreal ratio = pixel_ratio();
    const QSizeF size(width(), height());
    PictureKey key("svg");
    key << ratio << size.width() << size.height() << tinted_ << (tinted_ ? qint64(tint_.rgba()) : qint64(0)) << svg_;
    const QImage picture = picture_cache().get(key.bytes(), [&] {
        QSizeF drawn = renderer_->viewBoxF().size();
        if (drawn.isEmpty()) drawn = QSizeF(renderer_->defaultSize());
        drawn.scale(size, Qt::KeepAspectRatio);
        // Drawn at device pixels, so the tint covers exactly the rendered coverage and nothing is resampled.
        QImage made = transparent_picture(device_pixels(size, ratio), ratio);
        QPainter painter(&made);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer_->render(&painter, QRectF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2,
                                           drawn.width(), drawn.height()));
        if (tinted_) {
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(QRectF(QPointF(0, 0), size), tint_);
        }
        return made;
    });
    return {whole_layer(picture, ratio)};
}

}  // namespace brisquelle
