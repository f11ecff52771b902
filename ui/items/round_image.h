#pragma once
// RoundImage: an image drawn to cover the whole item (scaled until it fills it, cropped to its centre) and cut
// to the ellipse of the item's bounds: the logo of a round avatar, without a shader. UI thread.

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "core/main_window/property_macros.h"

namespace brisquelle {

class RoundImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    BRISQUELLE_ITEM_PROPERTY(QImage, image, QImage())

public:
    explicit RoundImage(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;
};

}  // namespace brisquelle
