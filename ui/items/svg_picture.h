#pragma once
// SvgPicture: an SVG document drawn into the item, scaled to fit inside it with its aspect kept and centred,
// at the window's device pixel ratio. With `tinted` only the picture's coverage is kept and painted in `tint`
// (the program's icons are white drawings); without, the document's own colours show. Every picture of one
// document, size and tint is one rasterisation, shared (a list shows the same icons on every row). UI thread.

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QSvgRenderer>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "core/main_window/property_macros.h"
#include "picture_item.h"

namespace brisquelle {

// The renderer of `svg`, parsed once and shared by every picture that shows it: the program's pictures are a
// fixed set.
std::shared_ptr<QSvgRenderer> shared_svg_renderer(const QString& svg);

// The picture of `svg` (drawn by its `renderer`) fitted into `size` item pixels at `ratio`, tinted or in its own
// colours, from the shared PictureCache; null when the document is empty or invalid or the size is empty.
QImage svg_picture(QSvgRenderer& renderer, const QString& svg, QSizeF size, qreal ratio, bool tinted,
                   const QColor& tint);

class SvgPicture : public brisquelle::PictureItem {  // qualified for the QML type information
    Q_OBJECT
    QML_ELEMENT
    BRISQUELLE_PROPERTY_CHANGING(QString, svg, QString(), renderer_ = shared_svg_renderer(svg_); refresh())
    BRISQUELLE_PROPERTY_CHANGING(QColor, tint, QColor(0xF3, 0xF5, 0xF7), refresh())
    BRISQUELLE_PROPERTY_CHANGING(bool, tinted, true, refresh())

public:
    explicit SvgPicture(QQuickItem* parent = nullptr);

protected:
    std::vector<PictureLayer> make_layers() const override;

private:
    std::shared_ptr<QSvgRenderer> renderer_ = shared_svg_renderer(QString());
};

}  // namespace brisquelle
