#pragma once
// Accessible attributes made only once assistive technology listens. A list makes and drops tiles as it scrolls;
// each tile's Accessible object (and its more button's) would cost as much as half the tile's own parts, for
// nobody, on nearly every desktop. An item registered here is called once accessibility is active: at once when it
// already is, else at the activation, which the platform announces when a screen reader connects. UI thread.

#include <QAccessible>
#include <QObject>

class QQmlContext;
class QQuickItem;

namespace brisquelle {

class AccessibleOnDemand : public QObject, private QAccessible::ActivationObserver {
    Q_OBJECT

public:
    // The one instance; it observes the activation from its first use to the end of the process.
    static AccessibleOnDemand& instance();
    ~AccessibleOnDemand() override;

    bool active() const { return active_; }

signals:
    // Accessibility became active.
    void activated();

private:
    AccessibleOnDemand();
    void accessibilityActiveChanged(bool active) override;

    bool active_ = false;
};

// Calls `make` on `receiver` once accessibility is active: now, or at the activation. Nothing once `receiver` is
// gone.
template <class Receiver>
void when_accessible(Receiver* receiver, void (Receiver::*make)()) {
    AccessibleOnDemand& hub = AccessibleOnDemand::instance();
    if (hub.active()) {
        (receiver->*make)();
        return;
    }
    QObject::connect(&hub, &AccessibleOnDemand::activated, receiver, make, Qt::SingleShotConnection);
}

// The Accessible object of `item` made as a button's, as `Accessible.role: Accessible.Button` in QML makes it;
// `context` resolves the name "Accessible" (its imports have QtQuick). It has the properties `name` and
// `description` and the signal pressAction(). Null when it cannot be made.
QObject* make_accessible_button(QQuickItem& item, QQmlContext* context);

}  // namespace brisquelle
