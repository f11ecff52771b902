#pragma once
// The player surface: shows the OpenGL video texture that libmpv renders into (`texture`, OpenGL path) or,
// while no texture is given, the latest software frame (`frame`), fitted whole inside the item and centred (the
// item's owner draws the bars around it). UI thread: the scene-graph node is built in updatePaintNode on the
// render thread, which the basic render loop makes the UI thread.

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "core/main_window/property_macros.h"
#include "core/main_window/video_texture.h"

namespace brisquelle {

// `picture` scaled to fit inside `bounds` with its aspect ratio kept, centred; empty for an empty picture.
QRectF contain_rect(QSizeF picture, QRectF bounds);

class VideoSurface : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // A new texture, or a new frame while no texture is given, must be wrapped anew.
    BRISQUELLE_PROPERTY_CHANGING(brisquelle::VideoTexture, texture, brisquelle::VideoTexture(),
                                 source_changed_ = true; update())
    BRISQUELLE_PROPERTY_CHANGING(QImage, frame, QImage(), if (texture_.texture == 0) source_changed_ = true; update())

public:
    explicit VideoSurface(QQuickItem* parent = nullptr);

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    bool source_changed_ = false;  // the node must wrap a new texture
};

}  // namespace brisquelle
