#pragma once
// SvgPicture: an SVG document drawn into the item, scaled to fit inside it with its aspect kept and centred,
// at the window's device pixel ratio. With `tinted` only the picture's coverage is kept and painted in `tint`
// (the program's icons are white drawings); without, the document's own colours show. UI thread.

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QSvgRenderer>
#include <QtQml/qqmlregistration.h>

namespace brisquelle {

class SvgPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString svg READ svg WRITE set_svg NOTIFY svg_changed)
    Q_PROPERTY(QColor tint READ tint WRITE set_tint NOTIFY tint_changed)
    Q_PROPERTY(bool tinted READ tinted WRITE set_tinted NOTIFY tinted_changed)

public:
    explicit SvgPicture(QQuickItem* parent = nullptr);

    QString svg() const { return svg_; }
    void set_svg(const QString& svg);
    QColor tint() const { return tint_; }
    void set_tint(const QColor& tint);
    bool tinted() const { return tinted_; }
    void set_tinted(bool tinted);

    void paint(QPainter* painter) override;

signals:
    void svg_changed();
    void tint_changed();
    void tinted_changed();

private:
    QString svg_;
    QColor tint_{0xF3, 0xF5, 0xF7};
    bool tinted_ = true;
    QSvgRenderer renderer_;
};

}  // namespace brisquelle
