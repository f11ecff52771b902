#include "picture_item.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGNode>
#include <QSGRendererInterface>
#include <QSGTransformNode>
#include <QSGTexture>

#include <cmath>
#include <memory>
#include <utility>

#include "window_textures.h"

namespace brisquelle {
namespace {

// The node of a picture item: one image node per layer, bottom up. An identity transform node rather than a plain
// one: the software renderer keeps the placement of transform nodes only, and draws a layer added later under a
// plain node as if at the window's origin.
class PictureNode : public QSGTransformNode {
public:
    ~PictureNode() override {
        // The image nodes go before the textures they show.
        while (QSGNode* child = firstChild()) {
            removeChildNode(child);
            delete child;
        }
    }

    void show(QQuickWindow& window, const std::vector<PictureLayer>& layers, QSGTexture::Filtering filtering) {
        while (shown_.size() > layers.size()) {
            QSGImageNode* gone = shown_.back().node;
            removeChildNode(gone);
            delete gone;
            shown_.pop_back();
        }
        for (std::size_t i = 0; i < layers.size(); ++i) {
            const PictureLayer& layer = layers[i];
            const bool added = i == shown_.size();
            if (added) {
                QSGImageNode* node = window.createImageNode();
                node->setOwnsTexture(false);
                shown_.push_back(Shown{node, nullptr, 0});
            }
            Shown& shown = shown_[i];
            if (!shown.texture || shown.picture_key != layer.picture.cacheKey()) {
                std::shared_ptr<QSGTexture> texture = window_texture(window, layer.picture);
                if (texture != shown.texture) shown.node->setTexture(texture.get());
                shown.texture = std::move(texture);
                shown.picture_key = layer.picture.cacheKey();
            }
            shown.node->setFiltering(filtering);
            shown.node->setRect(layer.rect);
            shown.node->setSourceRect(layer.source.isNull() ? QRectF(QPointF(0, 0), QSizeF(layer.picture.size()))
                                                            : layer.source);
            // Added once it shows something: the software renderer reads the texture as soon as a node joins.
            if (added) appendChildNode(shown.node);
        }
    }

private:
    struct Shown {
        QSGImageNode* node;
        std::shared_ptr<QSGTexture> texture;
        qint64 picture_key;
    };
    std::vector<Shown> shown_;
};

}  // namespace

PictureItem::PictureItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

qreal PictureItem::pixel_ratio() const { return window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0; }

void PictureItem::updatePolish() {
    // A hidden item makes nothing; it refreshes when it shows.
    if (!isVisible()) return;
    layers_ = make_layers();
    update();
}

QSGNode* PictureItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<PictureNode*>(old);
    if (node == nullptr) node = new PictureNode();
    std::vector<PictureLayer> shown;
    shown.reserve(layers_.size());
    for (const PictureLayer& layer : layers_)
        if (!layer.picture.isNull() && !layer.rect.isEmpty()) shown.push_back(layer);
    // Every picture is made at the device's pixels and shown 1:1. The software renderer's painter copies an
    // unsmoothed picture, but fills a smoothed one that falls between pixels (every other row of a list whose
    // pitch ends in a half) through its sampling path: some 25 times slower, for the same pixels. The GPU smooths
    // at no cost, and keeps a picture placed between pixels even, where nearest sampling can repeat or drop a row.
    const bool software = window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    node->show(*window(), shown, antialiasing() && !software ? QSGTexture::Linear : QSGTexture::Nearest);
    return node;
}

void PictureItem::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    if (new_geometry.size() != old_geometry.size()) refresh();
}

void PictureItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged && !value.boolValue) {
        // A hidden page keeps its rows: they let go of their pictures, which the cache and the shelf keep within
        // their budgets for when the page shows again, so that memory follows what the window shows.
        layers_.clear();
        update();
    } else if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange ||
               change == ItemVisibleHasChanged) {
        refresh();
    }
}

PictureLayer whole_layer(const QImage& picture, qreal ratio) {
    return PictureLayer{picture, QRectF(QPointF(0, 0), QSizeF(picture.size()) / ratio), {}};
}

QSize device_pixels(QSizeF size, qreal ratio) {
    return QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)));
}

}  // namespace brisquelle
