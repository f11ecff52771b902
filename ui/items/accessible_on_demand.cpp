#include "accessible_on_demand.h"

#include <QAccessible>
#include <QQmlProperty>
#include <QQuickItem>

#include <functional>
#include <utility>

namespace brisquelle {
namespace {

class ActivationRelay : public QAccessible::ActivationObserver {
public:
    explicit ActivationRelay(std::function<void(bool)> changed) : changed_(std::move(changed)) {}
    void accessibilityActiveChanged(bool active) override { changed_(active); }

private:
    std::function<void(bool)> changed_;
};

}  // namespace

AccessibleOnDemand::AccessibleOnDemand() : active_(QAccessible::isActive()) {
    QAccessible::installActivationObserver(new ActivationRelay([this](bool active) {
        const bool was = std::exchange(active_, active);
        if (active && !was) emit activated();
    }));
}

AccessibleOnDemand& AccessibleOnDemand::instance() {
    // Never destroyed: Qt's list of observers keeps its relay until the process ends.
    static AccessibleOnDemand* hub = new AccessibleOnDemand;
    return *hub;
}

QObject* make_accessible_button(QQuickItem& item, QQmlContext* context) {
    QQmlProperty role(&item, QStringLiteral("Accessible.role"), context);
    if (!role.isValid() || !role.write(QVariant::fromValue(QAccessible::Button))) return nullptr;
    return role.object();
}

}  // namespace brisquelle
