/*
 * Stands in for Qt Quick's own accessibility interface on items whose role is a button or a check
 * box. Qt calls button_factory for an object; the role on the item's Accessible object decides
 * whether it gets an AccessibleButton or null, which leaves the object to other factories. When no
 * role is set yet, RoleWatch waits for it and then discards the interface Qt cached meanwhile, so
 * that the next request comes back through the factory. An AccessibleButton stores no state of its
 * own: each answer is read afresh from the item and its Accessible object, and its place in the
 * tree is found by walking the items.
 */
#include "accessible_button.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstring>

namespace brisquelle {
namespace {

// The item's Accessible attached object (its child), without making one.
QObject* accessible_attached(const QQuickItem& item) {
    // Compared by class name because the type belongs to Qt's private headers; its properties and
    // signals are reached by name for the same reason.
    for (QObject* child : item.children()) {
        if (std::strcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) return child;
    }
    return nullptr;
}

// The accessible items below `item`, looking through those that are not.
void accessible_children(const QQuickItem& item, QList<QQuickItem*>& found) {
    for (QQuickItem* child : item.childItems()) {
        // A child without an interface is replaced in place by its accessible descendants; one
        // that has an interface is not entered, as it reports its own children.
        if (QAccessible::queryAccessibleInterface(child) != nullptr) {
            found.append(child);
        } else {
            accessible_children(*child, found);
        }
    }
}

class AccessibleButton : public QAccessibleObject, public QAccessibleActionInterface {
public:
    AccessibleButton(QQuickItem* item, QObject* attached) : QAccessibleObject(item), attached_(attached) {
        // The lambda captures the item and not this, and the item is also the context: Qt may
        // delete the interface while the item lives, and the connection ends with the item.
        QObject::connect(item, &QQuickItem::enabledChanged, item, [item] {
            QAccessible::State changed;
            // Marks which state changed, not its new value; a listener reads that from state().
            changed.disabled = true;
            QAccessibleStateChangeEvent event(item, changed);
            QAccessible::updateAccessibility(&event);
        });
    }

    QWindow* window() const override { return item()->window(); }

    QAccessibleInterface* parent() const override {
        QQuickWindow* window = item()->window();
        const QQuickItem* content = window != nullptr ? window->contentItem() : nullptr;
        for (QQuickItem* above = item()->parentItem(); above != nullptr; above = above->parentItem()) {
            // The content item stands for the window, so reaching it ends the walk with the
            // window's interface. Without a window, content is null and matches no ancestor.
            if (above == content) return QAccessible::queryAccessibleInterface(window);
            if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(above)) return face;
        }
        return nullptr;
    }
    int childCount() const override { return static_cast<int>(children().size()); }
    QAccessibleInterface* child(int index) const override {
        // The list is rebuilt at each call, so an index holds only until the items change.
        const QList<QQuickItem*> items = children();
        return index >= 0 && index < items.size() ? QAccessible::queryAccessibleInterface(items[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr ? static_cast<int>(children().indexOf(qobject_cast<QQuickItem*>(child->object())))
                                : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (item()->clip() && !rect().contains(x, y)) return nullptr;
        // Last child first, since later siblings are drawn over earlier ones by default. Each is
        // asked for a deeper hit before its own rectangle is tested, which also finds children
        // that reach outside it.
        for (int i = childCount() - 1; i >= 0; --i) {
            QAccessibleInterface* face = child(i);
            if (face == nullptr || face->state().invisible) continue;
            if (QAccessibleInterface* inner = face->childAt(x, y)) return inner;
            if (face->rect().contains(x, y)) return face;
        }
        return nullptr;
    }

    QString text(QAccessible::Text kind) const override {
        if (!attached_) return {};
        if (kind == QAccessible::Name) return attached_->property("name").toString();
        if (kind == QAccessible::Description) return attached_->property("description").toString();
        return {};
    }
    QAccessible::Role role() const override {
        return attached_ ? static_cast<QAccessible::Role>(attached_->property("role").toInt()) : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (attached_) {
            const auto flag = [this](const char* name) { return attached_->property(name).toBool(); };
            state.checkable = flag("checkable");
            state.checked = flag("checked");
            state.checkStateMixed = flag("checkStateMixed");
            state.pressed = flag("pressed");
            state.defaultButton = flag("defaultButton");
            state.focusable = flag("focusable");
            state.focused = flag("focused");
        }
        const QQuickItem& shown = *item();
        if (shown.window() == nullptr || !shown.window()->isVisible() || !shown.isVisible() ||
            qFuzzyIsNull(shown.opacity())) {
            state.invisible = true;
        }
        if (shown.activeFocusOnTab()) state.focusable = true;
        if (shown.hasActiveFocus()) state.focused = true;
        // Comes last so that a disabled item loses the focusable flag set above, and with it the
        // focus action in actionNames().
        if (!shown.isEnabled()) {
            state.disabled = true;
            state.focusable = false;
        }
        return state;
    }
    QRect rect() const override {
        const QQuickItem& shown = *item();
        if (shown.window() == nullptr) return {};
        // Screen coordinates, as childAt() compares them. The position is rounded but the size is
        // cut down: a width of 99.6 gives 99.
        const QPoint at = shown.window()->mapToGlobal(shown.mapToScene(QPointF(0, 0)).toPoint());
        return QRect(at, QSize(static_cast<int>(shown.width()), static_cast<int>(shown.height())));
    }
    void* interface_cast(QAccessible::InterfaceType kind) override {
        // Qt reaches the actions through this cast; without it the button would offer none.
        if (kind == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return QAccessibleObject::interface_cast(kind);
    }

    QStringList actionNames() const override {
        QStringList names;
        if (role() == QAccessible::CheckBox) names << toggleAction();
        names << pressAction();
        if (state().focusable) names << setFocusAction();
        return names;
    }
    // As Qt Quick runs them: the Accessible object's handlers, whatever the enabled state (each handler decides).
    void doAction(const QString& name) override {
        if (name == setFocusAction()) {
            item()->forceActiveFocus();
        } else if (attached_ && name == pressAction()) {
            QMetaObject::invokeMethod(attached_, "pressAction");
        } else if (attached_ && name == toggleAction()) {
            QMetaObject::invokeMethod(attached_, "toggleAction");
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }
    QList<QQuickItem*> children() const {
        QList<QQuickItem*> found;
        accessible_children(*item(), found);
        return found;
    }

    QPointer<QObject> attached_;
};

bool button_role(const QObject& attached) {
    const int role = attached.property("role").toInt();
    return role == QAccessible::Button || role == QAccessible::CheckBox;
}

// Qt Quick asks for an item's interface as its Accessible object is made, before the role is set, and keeps
// what it got: once the role makes the item a button, the interface made meanwhile goes, and the next request
// gets a button's. One receiver watches every Accessible object whose role is not set yet, once each, until its
// role is set: Qt Quick asks for the interfaces of every item with an Accessible object as the window is built,
// listening or not, and an object per request would have outnumbered the window's own items.
class RoleWatch : public QObject {
    Q_OBJECT

public:
    static RoleWatch& instance() {
        static RoleWatch watch;
        return watch;
    }
    void watch(QObject& attached) {
        // The factory can meet the same object several times before its role is set.
        // UniqueConnection needs a named slot such as this one; it does not work with a lambda.
        connect(&attached, SIGNAL(roleChanged()), this, SLOT(role_changed()), Qt::UniqueConnection);
    }

private slots:
    void role_changed() {
        QObject* attached = sender();
        // The watch ends at the first role change, even when the new role is not a button's.
        disconnect(attached, SIGNAL(roleChanged()), this, SLOT(role_changed()));
        auto* item = qobject_cast<QQuickItem*>(attached->parent());
        if (item == nullptr || !button_role(*attached)) return;
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(item);
        // With the role now set, the query may itself have gone through the factory and made the
        // right interface; that one must stay.
        if (made != nullptr && dynamic_cast<AccessibleButton*>(made) == nullptr) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
    }
};

QAccessibleInterface* button_factory(const QString&, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr) return nullptr;
    QObject* attached = accessible_attached(*item);
    if (attached == nullptr) return nullptr;
    // Qt's cache takes ownership of the new interface.
    if (button_role(*attached)) return new AccessibleButton(item, attached);
    if (attached->property("role").toInt() == QAccessible::NoRole) RoleWatch::instance().watch(*attached);
    return nullptr;
}

}  // namespace

void install_accessible_buttons() { QAccessible::installFactory(button_factory); }

}  // namespace brisquelle

#include "accessible_button.moc"
