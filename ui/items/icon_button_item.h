#pragma once
// IconButtonItem: the round icon-only button in one item. A disc in `color` (a light veil while the pointer is over
// the enabled button, else nothing), an optional ring inside its edge (`border`), and the `icon` SVG centred at
// `icon_size`, in `tint` (light, grey while disabled). A left press released inside the button emits clicked(); a
// disabled button takes no pointer events, so they reach what lies beneath. It takes no keyboard focus of its own.
// UI thread.

#include <QColor>
#include <QObject>
#include <QString>
#include <QSvgRenderer>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "core/main_window/property_macros.h"
#include "picture_item.h"
#include "svg_picture.h"

namespace brisquelle {

// The button's ring, set as `border.color` and `border.width` like a rectangle's.
class IconButtonBorder : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    BRISQUELLE_PROPERTY(QColor, color, QColor(Qt::black))
    BRISQUELLE_PROPERTY(qreal, width, 0)

public:
    using QObject::QObject;
};

class IconButtonItem : public brisquelle::PictureItem {  // qualified for the QML type information
    Q_OBJECT
    QML_ELEMENT
    BRISQUELLE_PROPERTY_CHANGING(QString, icon, QString(), renderer_ = shared_svg_renderer(icon_); refresh())
    BRISQUELLE_PROPERTY_CHANGING(qreal, icon_size, 24, refresh())
    // Made on first use: most buttons have no ring.
    Q_PROPERTY(brisquelle::IconButtonBorder* border READ border CONSTANT FINAL)
    Q_PROPERTY(QColor color READ color NOTIFY color_changed FINAL)
    Q_PROPERTY(QColor tint READ tint NOTIFY tint_changed FINAL)

public:
    explicit IconButtonItem(QQuickItem* parent = nullptr);

    IconButtonBorder* border();
    QColor color() const;
    QColor tint() const;

signals:
    void clicked();
    void color_changed();
    void tint_changed();

protected:
    std::vector<PictureLayer> make_layers() const override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void set_hovered(bool hovered);

    std::shared_ptr<QSvgRenderer> renderer_;
    IconButtonBorder* border_ = nullptr;
    bool hovered_ = false;
    bool pressed_ = false;
};

}  // namespace brisquelle
