#pragma once
// KeyFocusItem: an item that knows whether its keyboard focus came from the keyboard (Tab, Backtab, a key that
// moved it) rather than from a click or the program, as a focus ring wants to know: a ring shown on every focus
// would frame whatever the user clicked or the program focused. The window losing and regaining the activation
// keeps what it was. UI thread.

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace brisquelle {

class KeyFocusItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The item has the active focus, and it came from the keyboard.
    Q_PROPERTY(bool keyboard_focus READ keyboard_focus NOTIFY keyboard_focus_changed FINAL)

public:
    explicit KeyFocusItem(QQuickItem* parent = nullptr) : QQuickItem(parent) {}

    bool keyboard_focus() const { return keyboard_focus_; }

signals:
    void keyboard_focus_changed();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void set_keyboard_focus(bool on);

    bool keyboard_focus_ = false;
    // Whether the focus came from the keyboard, kept while the window is inactive.
    bool by_keyboard_ = false;
};

}  // namespace brisquelle
