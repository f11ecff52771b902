#pragma once
// VideoTileItem: the base of a video's list row and grid card, taking the pointer and the keys for the whole tile
// in one item: it is hovered while the pointer is anywhere over it (over its parts too), shows the pointing hand,
// reports a left click with where it landed (its parts that take clicks, the heart and the more button, keep
// theirs), and reports Enter, Return and Space as an activation (once for a held key). While `disabled` it is not
// hovered and reports no key; clicks still come, for the parts that stay live. A focus scope, reached by Tab.
// UI thread.

#include <QPointF>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "core/main_window/property_macros.h"

namespace brisquelle {

class VideoTileItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    BRISQUELLE_PROPERTY_CHANGING(bool, disabled, false, set_hovered(hovered_ && !disabled_))
    Q_PROPERTY(bool hovered READ hovered NOTIFY hovered_changed FINAL)

public:
    explicit VideoTileItem(QQuickItem* parent = nullptr);

    bool hovered() const { return hovered_; }

signals:
    void hovered_changed();
    // A left press and release over the tile, at the release (item pixels).
    void pointer_clicked(QPointF at);
    void key_activated();

protected:
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void set_hovered(bool value);

    bool hovered_ = false;
    bool pressed_ = false;
};

}  // namespace brisquelle
