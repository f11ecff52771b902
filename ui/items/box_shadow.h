#pragma once
// BoxShadow: the soft shadow of a rounded box, painted once per size into an image and blurred there (the
// scene graph has no blur without shaders). The item covers the box plus `blur` on every side; the box itself
// lies at (blur, blur). UI thread.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace brisquelle {

class BoxShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal blur READ blur WRITE set_blur NOTIFY blur_changed)
    Q_PROPERTY(qreal radius READ radius WRITE set_radius NOTIFY radius_changed)
    Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY color_changed)

public:
    explicit BoxShadow(QQuickItem* parent = nullptr);

    qreal blur() const { return blur_; }
    void set_blur(qreal blur);
    qreal radius() const { return radius_; }
    void set_radius(qreal radius);
    QColor color() const { return color_; }
    void set_color(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void blur_changed();
    void radius_changed();
    void color_changed();

private:
    qreal blur_ = 12;
    qreal radius_ = 8;
    QColor color_{0, 0, 0, 0x80};
};

}  // namespace brisquelle
