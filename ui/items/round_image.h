#pragma once
// RoundImage: a round channel picture in one item, without a shader: the disc in `color` and, while `has_logo`,
// the logo covering it (scaled until it fills the item, cropped to its centre, cut to the ellipse of the item's
// bounds), else the initial centred on it in white, semi-bold, at 0.42 of the width. The item's bounds cut the
// letter, which only a wide one reaches. Avatars of one channel, size and colour share one picture. UI thread.

#include <QColor>
#include <QImage>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "core/main_window/property_macros.h"
#include "picture_item.h"

namespace brisquelle {

// The picture of a channel disc of `size` (item pixels) at `ratio`, as RoundImage draws it, from the shared cache.
QImage channel_disc_picture(QSizeF size, qreal ratio, const QColor& color, bool has_logo, const QImage& logo,
                            const QString& initial);
// The logo a property holds: a QImage; anything else (null without a logo) is no image.
QImage logo_image(const QVariant& value);

class RoundImage : public brisquelle::PictureItem {  // qualified for the QML type information
    Q_OBJECT
    QML_ELEMENT
    // A QImage; anything else (null without a logo) is no image.
    Q_PROPERTY(QVariant logo READ logo WRITE set_logo NOTIFY logo_changed FINAL)
    BRISQUELLE_PROPERTY_CHANGING(bool, has_logo, false, refresh())
    BRISQUELLE_PROPERTY_CHANGING(QString, initial, QString(), refresh())
    BRISQUELLE_PROPERTY_CHANGING(QColor, color, QColor(0x21, 0x25, 0x2D), refresh())

public:
    explicit RoundImage(QQuickItem* parent = nullptr);

    QVariant logo() const { return logo_; }
    void set_logo(const QVariant& value);

signals:
    void logo_changed();

protected:
    std::vector<PictureLayer> make_layers() const override;

private:
    QVariant logo_;
    QImage image_;
};

}  // namespace brisquelle
