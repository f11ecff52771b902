/*
 * Draws a rounded rectangle as bare coverage, blurs that coverage with repeated box passes, and
 * brings the colour in last. make_layers() works in device pixels and asks the shared cache for
 * the finished picture, so drawing and blurring run on a cache miss. The result is returned as one
 * layer.
 */
#include "box_shadow.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

#include "picture_cache.h"

namespace brisquelle {
namespace {

// One box-blur pass over the alpha channel along rows (`horizontal`) or columns; three passes approach a
// Gaussian. The colour is one for the whole image, so only coverage is blurred.
void blur_pass(std::vector<float>& alpha, int w, int h, int reach, bool horizontal) {
    // A separate target is needed: the sliding sum still subtracts unblurred values behind the
    // pixel being written.
    std::vector<float> out(alpha.size());
    const int lines = horizontal ? h : w, length = horizontal ? w : h;
    const float span = float(2 * reach + 1);
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> float& { return horizontal ? alpha[line * w + i] : alpha[i * w + line]; };
        auto put = [&](int i) -> float& { return horizontal ? out[line * w + i] : out[i * w + line]; };
        float sum = 0;
        for (int i = -reach; i <= reach; ++i) sum += (i >= 0 && i < length) ? at(i) : 0.f;
        for (int i = 0; i < length; ++i) {
            put(i) = sum / span;
            // Sliding the window keeps the cost independent of `reach`. With reach 4, moving from
            // pixel 0 to 1 adds pixel 5 and drops nothing, as -4 lies outside.
            const int add = i + reach + 1, drop = i - reach;
            if (add < length) sum += at(add);
            if (drop >= 0) sum -= at(drop);
        }
    }
    alpha.swap(out);
}

}  // namespace

BoxShadow::BoxShadow(QQuickItem* parent) : PictureItem(parent) {}

std::vector<PictureLayer> BoxShadow::make_layers() const {
    const qreal ratio = pixel_ratio();
    const QSize pixels = device_pixels(QSizeF(width(), height()), ratio);
    const int w = pixels.width(), h = pixels.height();
    if (w <= 0 || h <= 0) return {};
    PictureKey key("shadow");
    // Whatever the lambda below reads must be in the key, or a changed shadow would find an old
    // picture.
    key << ratio << width() << height() << blur_ << radius_ << qint64(color_.rgba());
    const QImage shadow = picture_cache().get(key.bytes(), [&] {
        QImage shape(w, h, QImage::Format_Alpha8);
        shape.fill(0);
        {
            QPainter p(&shape);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(ratio, ratio);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawRoundedRect(QRectF(blur_, blur_, width() - 2 * blur_, height() - 2 * blur_), radius_, radius_);
        }
        std::vector<float> alpha(std::size_t(w) * h);
        for (int y = 0; y < h; ++y) {
            const uchar* line = shape.constScanLine(y);
            for (int x = 0; x < w; ++x) alpha[std::size_t(y) * w + x] = line[x] / 255.f;
        }
        // A blur of b reaches b on each side: three boxes of b/3 each.
        const int reach = std::max(1, int(std::lround(blur_ * ratio / 3)));
        for (int pass = 0; pass < 3; ++pass) {
            blur_pass(alpha, w, h, reach, true);
            blur_pass(alpha, w, h, reach, false);
        }
        QImage made(w, h, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(made.scanLine(y));
            for (int x = 0; x < w; ++x) {
                // Coverage 0.5 with the default alpha 128 gives 64.
                const int a = int(std::lround(alpha[std::size_t(y) * w + x] * color_.alpha()));
                line[x] = qPremultiply(qRgba(color_.red(), color_.green(), color_.blue(), a));
            }
        }
        made.setDevicePixelRatio(ratio);
        return made;
    });
    return {whole_layer(shadow, ratio)};
}

}  // namespace brisquelle
