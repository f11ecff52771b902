#pragma once
// BoxShadow: the soft shadow of a rounded box, rasterised once per size, blur, radius and colour into a shared
// picture and blurred there (the scene graph has no blur without shaders). The item covers the box plus `blur` on
// every side; the box itself lies at (blur, blur). UI thread.

#include <QColor>
#include <QtQml/qqmlregistration.h>

#include "core/main_window/property_macros.h"
#include "picture_item.h"

namespace brisquelle {

class BoxShadow : public brisquelle::PictureItem {  // qualified for the QML type information
    Q_OBJECT
    QML_ELEMENT
    BRISQUELLE_PROPERTY_CHANGING(qreal, blur, 12, refresh())
    BRISQUELLE_PROPERTY_CHANGING(qreal, radius, 8, refresh())
    BRISQUELLE_PROPERTY_CHANGING(QColor, color, QColor(0, 0, 0, 0x80), refresh())

public:
    explicit BoxShadow(QQuickItem* parent = nullptr);

protected:
    std::vector<PictureLayer> make_layers() const override;
};

}  // namespace brisquelle
