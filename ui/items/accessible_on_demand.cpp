#include "accessible_on_demand.h"

#include <QQmlProperty>
#include <QQuickItem>

#include <utility>

namespace brisquelle {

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
