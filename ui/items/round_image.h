#pragma once
// RoundImage: a round channel picture painted in one item, without a shader: the disc in `color` and, while
// `has_logo`, the logo covering it (scaled until it fills the item, cropped to its centre, cut to the ellipse of
// the item's bounds), else the initial centred on it in white, semi-bold, at 0.42 of the width. The item's bounds
// cut the letter, which only a wide one reaches. UI thread.

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "core/main_window/property_macros.h"

namespace brisquelle {

class RoundImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A QImage; anything else (null without a logo) is no image.
    Q_PROPERTY(QVariant logo READ logo WRITE set_logo NOTIFY logo_changed FINAL)
    BRISQUELLE_ITEM_PROPERTY(bool, has_logo, false)
    BRISQUELLE_ITEM_PROPERTY(QString, initial, QString())
    BRISQUELLE_ITEM_PROPERTY(QColor, color, QColor(0x21, 0x25, 0x2D))

public:
    explicit RoundImage(QQuickItem* parent = nullptr);

    QVariant logo() const { return logo_; }
    void set_logo(const QVariant& value);

    void paint(QPainter* painter) override;

signals:
    void logo_changed();

private:
    QVariant logo_;
    QImage image_;
};

}  // namespace brisquelle
