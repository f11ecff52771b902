#pragma once
// PictureItem: the base of the window's picture items (thumbnail, avatar, icon). Its picture is a stack of layers,
// each an image shown by one image node of the scene graph, so that the OpenGL and the software renderers both
// draw it without custom geometry or materials. The item makes its layers on the UI thread, in its polish step,
// from pictures it takes from the shared PictureCache; the node shows them with the window's textures
// (window_textures.h), and a layer whose picture stays keeps its texture. A hidden item holds no layer. UI thread
// (the node: the render thread, which the program's basic render loop makes the UI thread).

#include <QImage>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace brisquelle {

// One layer: `picture`, or its part `source` (picture pixels; null: all of it), shown in `rect` (item pixels).
struct PictureLayer {
    QImage picture;
    QRectF rect;
    QRectF source;
};

class PictureItem : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit PictureItem(QQuickItem* parent = nullptr);

    // The layers shown now, bottom up (for tests of what is drawn).
    const std::vector<PictureLayer>& layers() const { return layers_; }

protected:
    // The layers for the current properties, size and device pixel ratio, bottom up.
    virtual std::vector<PictureLayer> make_layers() const = 0;
    // Makes the layers again before the next frame: every property the picture depends on calls it.
    void refresh() { polish(); }
    // The device pixels per item pixel of the window the item is in.
    qreal pixel_ratio() const;

    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    std::vector<PictureLayer> layers_;
};

// One layer covering the item's whole pixels from its top-left corner: `picture` at `ratio`.
PictureLayer whole_layer(const QImage& picture, qreal ratio);
// The item's size in whole device pixels (rounded up).
QSize device_pixels(QSizeF size, qreal ratio);

}  // namespace brisquelle
