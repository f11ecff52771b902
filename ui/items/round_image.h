#pragma once
// RoundImage: an image drawn to cover the whole item (scaled until it fills it, cropped to its centre) and cut
// to the ellipse of the item's bounds: the logo of a round avatar, without a shader. UI thread.

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace brisquelle {

class RoundImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE set_image NOTIFY image_changed)

public:
    explicit RoundImage(QQuickItem* parent = nullptr);

    QImage image() const { return image_; }
    void set_image(const QImage& image);

    void paint(QPainter* painter) override;

signals:
    void image_changed();

private:
    QImage image_;
};

}  // namespace brisquelle
