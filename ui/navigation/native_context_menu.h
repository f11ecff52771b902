#pragma once
// NativeContextMenu: offers a list of titles as a native context menu of the item's window; `chosen` reports
// the entry picked, from the event loop. `popup` returns false where no native menu can be shown (no widget
// application, no native window), so the caller shows its own popup. UI thread.

#include <QObject>
#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace brisquelle {

class NativeContextMenu : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit NativeContextMenu(QObject* parent = nullptr) : QObject(parent) {}

    // Shows the menu at (x, y) in `item`'s coordinates.
    Q_INVOKABLE bool popup(QQuickItem* item, qreal x, qreal y, const QStringList& titles);

signals:
    void chosen(int index);
};

}  // namespace brisquelle
