#include "ui/video_surface.h"

#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSGTexture>

namespace brisquelle {

QRectF contain_rect(QSizeF picture, QRectF bounds) {
    if (picture.width() <= 0 || picture.height() <= 0 || bounds.isEmpty()) return {};
    const QSizeF fitted = picture.scaled(bounds.size(), Qt::KeepAspectRatio);
    return QRectF(bounds.x() + (bounds.width() - fitted.width()) / 2,
                  bounds.y() + (bounds.height() - fitted.height()) / 2, fitted.width(), fitted.height());
}

VideoSurface::VideoSurface(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

QSGNode* VideoSurface::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGSimpleTextureNode*>(old);
    const bool from_gl = texture_.texture != 0 && texture_.width > 0 && texture_.height > 0;
    if (!from_gl && frame_.isNull()) {
        delete node;
        return nullptr;
    }
    if (node == nullptr) {
        node = new QSGSimpleTextureNode;
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        source_changed_ = true;
    }
    if (source_changed_) {
        source_changed_ = false;
        // libmpv renders into the texture with flip-y 0, so its first row is the picture's top row: the same
        // layout as a texture uploaded from an image, which the node shows upright without a mirror.
        QSGTexture* wrapped =
            from_gl ? QNativeInterface::QSGOpenGLTexture::fromNative(texture_.texture, window(),
                                                                     QSize(texture_.width, texture_.height))
                    : window()->createTextureFromImage(frame_);
        node->setTexture(wrapped);
    }
    // libmpv already letterboxes into a texture of the item's size; a software frame keeps the clip's size.
    node->setRect(from_gl ? boundingRect() : contain_rect(QSizeF(frame_.size()), boundingRect()));
    // The texture keeps its name while libmpv draws new pictures into it: each frame redraws the node.
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}

}  // namespace brisquelle
