#pragma once
// Native context menus (QMenu) built from a tree of menu entries; an activation reaches its handler after
// the menu code has returned, through the event loop. UI thread.

#include <functional>
#include <vector>

#include <QImage>
#include <QPointF>
#include <QString>

class QMenu;
class QWindow;

namespace brisquelle {

struct NativeMenuEntry {
    QString title;
    QImage icon;
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    bool separator = false;
    std::vector<NativeMenuEntry> children;  // a submenu when not empty
};

inline constexpr int kNativeMenuDepthLimit = 15;
inline constexpr const char* kMenuDepthLimitText = "<Error: Menu Depth limit reached>";

// Called with the index of the entry in build order (an entry before its children) and a copy of it.
using NativeMenuActivation = std::function<void(int index, const NativeMenuEntry& entry)>;

// Fills `menu` from the entries; separators first, then submenus (down to depth 15), check items, plain items.
// Returns the entries in build order.
std::vector<NativeMenuEntry> build_native_menu(QMenu& menu, const std::vector<NativeMenuEntry>& entries,
                                               const NativeMenuActivation& activate);

// Shows the menu at `position` (logical pixels of the window), in the colours of the window's palette; false when
// the window has no native window or the process has no QApplication (a QGuiApplication alone cannot build
// widgets). A right press outside the menu
// closes it and then reaches the window at its point; any other press outside only closes it.
bool show_native_context_menu(QWindow* window, const std::vector<NativeMenuEntry>& entries, QPointF position,
                              NativeMenuActivation activate);

}  // namespace brisquelle
