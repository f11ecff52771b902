#include "svg_picture.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>

#include <cmath>

namespace brisquelle {

std::shared_ptr<QSvgRenderer> shared_svg_renderer(const QString& svg) {
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    std::shared_ptr<QSvgRenderer>& renderer = renderers[svg];
    if (!renderer) renderer = std::make_shared<QSvgRenderer>(svg.toUtf8());
    return renderer;
}

SvgPicture::SvgPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void SvgPicture::paint(QPainter* painter) {
    if (svg_.isEmpty() || !renderer_->isValid() || width() <= 0 || height() <= 0) return;
    QSizeF picture = renderer_->viewBoxF().size();
    if (picture.isEmpty()) picture = QSizeF(renderer_->defaultSize());
    picture.scale(width(), height(), Qt::KeepAspectRatio);
    const QRectF box((width() - picture.width()) / 2, (height() - picture.height()) / 2, picture.width(),
                     picture.height());

    // Drawn once at device pixels, so the tint covers exactly the rendered coverage and nothing is resampled.
    const qreal ratio = window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0;
    QImage layer(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        renderer_->render(&p, box);
        if (tinted_) {
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(QRectF(0, 0, width(), height()), tint_);
        }
    }
    painter->drawImage(QRectF(0, 0, width(), height()), layer);
}

}  // namespace brisquelle
