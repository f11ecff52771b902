#include "native_context_menu.h"

#include <QPointer>
#include <QQuickWindow>

#include "window/native_menu.h"

namespace brisquelle {

bool NativeContextMenu::popup(QQuickItem* item, qreal x, qreal y, const QStringList& titles) {
    if (item == nullptr || item->window() == nullptr) return false;
    std::vector<NativeMenuEntry> entries;
    entries.reserve(static_cast<size_t>(titles.size()));
    for (const QString& title : titles) entries.push_back(NativeMenuEntry{.title = title});
    // The choice arrives later: the menu, or this object with its field, may be gone by then.
    QPointer<NativeContextMenu> self(this);
    return show_native_context_menu(item->window(), entries, item->mapToScene(QPointF(x, y)),
                                    [self](int index, const NativeMenuEntry&) {
                                        if (self) emit self->chosen(index);
                                    });
}

}  // namespace brisquelle
