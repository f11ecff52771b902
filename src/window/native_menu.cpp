#include "window/native_menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <QWindow>

namespace brisquelle {
namespace {

struct Builder {
    std::vector<NativeMenuEntry> built;
    const NativeMenuActivation& activate;

    void add(QMenu& menu, const NativeMenuEntry& entry, int depth) {
        const int index = static_cast<int>(built.size());
        built.push_back(entry);
        if (entry.separator) {
            menu.addSeparator();
            return;
        }
        if (!entry.children.empty()) {
            QMenu* sub = menu.addMenu(entry.title);
            sub->setEnabled(entry.enabled);
            if (depth >= kNativeMenuDepthLimit) {
                sub->addAction(QString::fromUtf8(kMenuDepthLimitText))->setEnabled(false);
                return;
            }
            for (const NativeMenuEntry& child : entry.children) add(*sub, child, depth + 1);
            return;
        }
        QAction* action = entry.icon.isNull() || entry.checkable
                              ? menu.addAction(entry.title)
                              : menu.addAction(QIcon(QPixmap::fromImage(entry.icon)), entry.title);
        action->setEnabled(entry.enabled);
        if (entry.checkable) {
            action->setCheckable(true);
            action->setChecked(entry.checked);
        }
        NativeMenuActivation handler = activate;
        NativeMenuEntry copy = entry;
        QObject::connect(action, &QAction::triggered, action, [handler, index, copy] {
            // The entry runs from the event loop, once the menu's own code has returned.
            QTimer::singleShot(0, [handler, index, copy] {
                if (handler) handler(index, copy);
            });
        });
    }
};

}  // namespace

std::vector<NativeMenuEntry> build_native_menu(QMenu& menu, const std::vector<NativeMenuEntry>& entries,
                                               const NativeMenuActivation& activate) {
    Builder builder{{}, activate};
    for (const NativeMenuEntry& entry : entries) builder.add(menu, entry, 0);
    return std::move(builder.built);
}

bool show_native_context_menu(QWindow* window, const std::vector<NativeMenuEntry>& entries, QPointF position,
                              NativeMenuActivation activate) {
    if (window == nullptr || window->handle() == nullptr) return false;
    // A QMenu is a widget: building one without a QApplication aborts the process.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
    auto* menu = new QMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    build_native_menu(*menu, entries, activate);
    menu->popup(window->mapToGlobal(position.toPoint()));
    return true;
}

}  // namespace brisquelle
