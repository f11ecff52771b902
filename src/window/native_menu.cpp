#include "window/native_menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QPointingDevice>
#include <QTimer>
#include <QWindow>

#include <utility>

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

// The pointing device of the replayed clicks below. The events made for one device share its current point: a
// release made, or received from the X server, before a posted press is delivered turns that press into a
// release, which the window's item then takes without its grab, and waits for a release that never comes.
const QPointingDevice* replay_device() {
    static const QPointingDevice device(QStringLiteral("Brisquelle menu replay"), 0, QInputDevice::DeviceType::Mouse,
                                        QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position,
                                        1, 3);
    return &device;
}

// A right press outside the open menu closes it (the menu's own handling) and then reaches the window under the
// pointer, so that a second right click asks for a menu at its own point. Qt hands a closing press on to widgets
// only, never to a Qt Quick window; other buttons close the menu and do nothing else.
class RightPressReplay : public QObject {
public:
    RightPressReplay(QMenu& menu, QWindow& window) : QObject(&menu), window_(&window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress) return false;
        const auto* press = static_cast<const QMouseEvent*>(event);
        const auto* menu = static_cast<const QMenu*>(watched);
        if (press->button() != Qt::RightButton || menu->rect().contains(press->position().toPoint())) return false;
        const QPoint global = press->globalPosition().toPoint();
        if (!window_ || !window_->geometry().contains(global)) return false;
        // Posted: the press arrives once the menu has closed, the release is made once the press is delivered.
        const QPointF local = window_->mapFromGlobal(QPointF(global));
        const Qt::KeyboardModifiers modifiers = press->modifiers();
        QCoreApplication::postEvent(window_, new QMouseEvent(QEvent::MouseButtonPress, local, local, global,
                                                             Qt::RightButton, Qt::RightButton, modifiers,
                                                             replay_device()));
        QWindow* window = window_;
        QMetaObject::invokeMethod(
            window,
            [window, local, global, modifiers] {
                QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::RightButton, Qt::NoButton,
                                    modifiers, replay_device());
                QCoreApplication::sendEvent(window, &release);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QPointer<QWindow> window_;
};

// The colours of a Qt Quick window's `palette` (its colour groups' properties, named as QPalette's roles) over
// the application's palette: a window without one leaves the application's.
QPalette window_palette(const QWindow& window) {
    QPalette palette = QApplication::palette();
    const QObject* colours = window.property("palette").value<QObject*>();
    if (colours == nullptr) return palette;
    static const std::pair<QPalette::ColorRole, const char*> roles[] = {
        {QPalette::Window, "window"},
        {QPalette::WindowText, "windowText"},
        {QPalette::Base, "base"},
        {QPalette::AlternateBase, "alternateBase"},
        {QPalette::Text, "text"},
        {QPalette::PlaceholderText, "placeholderText"},
        {QPalette::Button, "button"},
        {QPalette::ButtonText, "buttonText"},
        {QPalette::BrightText, "brightText"},
        {QPalette::Highlight, "highlight"},
        {QPalette::HighlightedText, "highlightedText"},
        {QPalette::Light, "light"},
        {QPalette::Midlight, "midlight"},
        {QPalette::Mid, "mid"},
        {QPalette::Dark, "dark"},
        {QPalette::Shadow, "shadow"},
        {QPalette::ToolTipBase, "toolTipBase"},
        {QPalette::ToolTipText, "toolTipText"},
        {QPalette::Link, "link"},
    };
    static const std::pair<QPalette::ColorGroup, const char*> groups[] = {
        {QPalette::Active, "active"}, {QPalette::Inactive, "inactive"}, {QPalette::Disabled, "disabled"}};
    for (const auto& [group, group_name] : groups) {
        const QObject* colour_group = colours->property(group_name).value<QObject*>();
        if (colour_group == nullptr) continue;
        for (const auto& [role, role_name] : roles) {
            const QVariant colour = colour_group->property(role_name);
            if (colour.canConvert<QColor>()) palette.setColor(group, role, colour.value<QColor>());
        }
    }
    return palette;
}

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
    menu->setPalette(window_palette(*window));
    menu->installEventFilter(new RightPressReplay(*menu, *window));
    build_native_menu(*menu, entries, activate);
    menu->popup(window->mapToGlobal(position.toPoint()));
    return true;
}

}  // namespace brisquelle
