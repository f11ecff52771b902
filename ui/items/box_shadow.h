#pragma once
// BoxShadow: the soft shadow of a rounded box, painted once per size into an image and blurred there (the
// scene graph has no blur without shaders). The item covers the box plus `blur` on every side; the box itself
// lies at (blur, blur). UI thread.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "core/main_window/property_macros.h"

namespace brisquelle {

class BoxShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    BRISQUELLE_ITEM_PROPERTY(qreal, blur, 12)
    BRISQUELLE_ITEM_PROPERTY(qreal, radius, 8)
    BRISQUELLE_ITEM_PROPERTY(QColor, color, QColor(0, 0, 0, 0x80))

public:
    explicit BoxShadow(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;
};

}  // namespace brisquelle
