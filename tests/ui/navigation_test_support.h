#pragma once
// Small lookups shared by the navigation tests: items by object name under one part, accessibility actions.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QImage>
#include <QQuickItem>
#include <QTest>
#include <QWindow>

#include "items/accessible_on_demand.h"

namespace brisquelle::testing {

// The first item named `name` under `root`, or null.
inline QQuickItem* descendant(QQuickItem* root, const char* name) {
    if (root == nullptr) return nullptr;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == QLatin1String(name)) return child;
        if (QQuickItem* found = descendant(child, name)) return found;
    }
    return nullptr;
}

inline QList<QQuickItem*> descendants(QQuickItem* root, const char* name) {
    QList<QQuickItem*> found;
    if (root == nullptr) return found;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == QLatin1String(name)) found.append(child);
        found.append(descendants(child, name));
    }
    return found;
}

// Types ASCII text into the window's focused item, one key press per character.
inline void type_text(QWindow* window, const QString& text) {
    for (QChar c : text) QTest::keyClick(window, c.toLatin1());
}

inline bool press_action(QObject* item) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    if (face == nullptr || face->actionInterface() == nullptr) return false;
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

// A screen reader listening while it lives, as the platform announces one: what is made accessible on demand is
// made now, and as it comes. The platform's own state stays as it was, so the hub that hears the announcement is
// made first.
class AssistiveTechnology {
public:
    AssistiveTechnology() {
        AccessibleOnDemand::instance();
        QAccessible::setActive(true);
    }
    ~AssistiveTechnology() { QAccessible::setActive(false); }
    AssistiveTechnology(const AssistiveTechnology&) = delete;
    AssistiveTechnology& operator=(const AssistiveTechnology&) = delete;
};

inline QString accessible_text(QObject* item, QAccessible::Text text) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    return face != nullptr ? face->text(text) : QString();
}

inline QString accessible_name(QObject* item) { return accessible_text(item, QAccessible::Name); }

inline QAccessible::Role accessible_role(QObject* item) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    return face != nullptr ? face->role() : QAccessible::NoRole;
}

}  // namespace brisquelle::testing
