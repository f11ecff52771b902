#pragma once
// The painted parts of a video thumbnail, cut to its rounded outline without a shader. ThumbnailPicture draws the
// built-in placeholder picture and, over it, the video's image covering the item (scaled until it fills it,
// cropped to its centre). ThumbnailBar draws the watch-progress track and fill along the bottom edge, cut to the
// same outline, so the bar follows the rounded corners. UI thread.

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "core/main_window/property_macros.h"

namespace brisquelle {

class ThumbnailPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    BRISQUELLE_ITEM_PROPERTY(QImage, image, QImage())
    BRISQUELLE_ITEM_PROPERTY(qreal, radius, 12)

public:
    explicit ThumbnailPicture(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;
};

// Sits at the bottom of the thumbnail; `outline_height` is the thumbnail's height, whose rounded outline cuts it.
class ThumbnailBar : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    BRISQUELLE_ITEM_PROPERTY(qreal, progress, 0)
    BRISQUELLE_ITEM_PROPERTY(qreal, outline_height, 0)
    BRISQUELLE_ITEM_PROPERTY(qreal, radius, 12)

public:
    explicit ThumbnailBar(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

private:
    // width × progress held to 0..1: a progress above 1 draws a full bar.
    qreal fill_width() const;
};

}  // namespace brisquelle
