#pragma once
// SvgPicture: an SVG document drawn into the item, scaled to fit inside it with its aspect kept and centred,
// at the window's device pixel ratio. With `tinted` only the picture's coverage is kept and painted in `tint`
// (the program's icons are white drawings); without, the document's own colours show. UI thread.

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QSvgRenderer>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "core/main_window/property_macros.h"

namespace brisquelle {

// The renderer of `svg`, parsed once and shared by every picture that shows it: the program's pictures are a
// fixed set, and a list makes one icon per row.
std::shared_ptr<QSvgRenderer> shared_svg_renderer(const QString& svg);

class SvgPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    BRISQUELLE_PROPERTY_CHANGING(QString, svg, QString(), renderer_ = shared_svg_renderer(svg_); update())
    BRISQUELLE_ITEM_PROPERTY(QColor, tint, QColor(0xF3, 0xF5, 0xF7))
    BRISQUELLE_ITEM_PROPERTY(bool, tinted, true)

public:
    explicit SvgPicture(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

private:
    std::shared_ptr<QSvgRenderer> renderer_ = shared_svg_renderer(QString());
};

}  // namespace brisquelle
