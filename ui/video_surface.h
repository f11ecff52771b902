#pragma once
// The player surface: shows the OpenGL video texture that libmpv renders into (`texture`, OpenGL path) or,
// while no texture is given, the latest software frame (`frame`), fitted whole inside the item and centred (the
// item's owner draws the bars around it). UI thread: the scene-graph node is built in updatePaintNode on the
// render thread, which the basic render loop makes the UI thread.

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "core/main_window/video_texture.h"

namespace brisquelle {

// `picture` scaled to fit inside `bounds` with its aspect ratio kept, centred; empty for an empty picture.
QRectF contain_rect(QSizeF picture, QRectF bounds);

class VideoSurface : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brisquelle::VideoTexture texture READ texture WRITE set_texture NOTIFY texture_changed FINAL)
    Q_PROPERTY(QImage frame READ frame WRITE set_frame NOTIFY frame_changed FINAL)

public:
    explicit VideoSurface(QQuickItem* parent = nullptr);

    VideoTexture texture() const { return texture_; }
    void set_texture(const VideoTexture& texture);
    QImage frame() const { return frame_; }
    void set_frame(const QImage& frame);

signals:
    void texture_changed();
    void frame_changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    VideoTexture texture_;
    QImage frame_;
    bool source_changed_ = false;  // the node must wrap a new texture
};

}  // namespace brisquelle
