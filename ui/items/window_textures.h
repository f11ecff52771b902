#pragma once
// The textures of the pictures that a window's items show. One texture serves every node of the window that shows
// the same picture. A texture that no node shows any more stays on the window's shelf, within a budget, the least
// recently released leaving first, for as long as its picture stays in the picture cache: a page shown again then
// draws its rows without converting and uploading their pictures again. The shelf is emptied when the window's
// scene graph goes, and forgotten with the window. Guarded: each window's render thread makes and releases its own
// textures.

#include <QImage>
#include <QtGlobal>

#include <memory>

class QQuickWindow;
class QSGTexture;

namespace brisquelle {

// The bytes of released textures a window keeps: two or three screens of a list's thumbnails and texts.
inline constexpr qsizetype kTextureShelfBytes = qsizetype(16) << 20;

// The texture of `picture` in `window`, released with the last node that holds it; null where the window makes
// none. Render thread.
std::shared_ptr<QSGTexture> window_texture(QQuickWindow& window, const QImage& picture);

// The picture left the picture cache, where items find their pictures: no item will ask for its texture again
// once the nodes that show it let go, and the shelf keeps it no longer. UI thread (the render thread's, under the
// program's basic render loop).
void forget_picture_texture(qint64 picture_key);

// How many textures were made from pictures since the start, and the bytes on `window`'s shelf (for tests).
qint64 window_textures_made();
qsizetype shelved_texture_bytes(const QQuickWindow& window);

}  // namespace brisquelle
