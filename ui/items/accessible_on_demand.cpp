#include "accessible_on_demand.h"

#include <QCoreApplication>
#include <QQmlProperty>
#include <QQuickItem>

#include <utility>

#include "accessible_button.h"

namespace brisquelle {

// The buttons' interface is in place before any window is loaded.
Q_COREAPP_STARTUP_FUNCTION(install_accessible_buttons)

AccessibleOnDemand::AccessibleOnDemand() : active_(QAccessible::isActive()) {
    QAccessible::installActivationObserver(this);
}

// Qt's list of observers was made by the installation, inside the constructor, so it outlives the instance.
AccessibleOnDemand::~AccessibleOnDemand() { QAccessible::removeActivationObserver(this); }

AccessibleOnDemand& AccessibleOnDemand::instance() {
    static AccessibleOnDemand hub;
    return hub;
}

void AccessibleOnDemand::accessibilityActiveChanged(bool active) {
    const bool was = std::exchange(active_, active);
    if (active && !was) emit activated();
}

QObject* make_accessible_button(QQuickItem& item, QQmlContext* context) {
    QQmlProperty role(&item, QStringLiteral("Accessible.role"), context);
    if (!role.isValid() || !role.write(QVariant::fromValue(QAccessible::Button))) return nullptr;
    return role.object();
}

}  // namespace brisquelle
