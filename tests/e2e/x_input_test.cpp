// The X input fixture against a real Qt window under a window manager: the keys, buttons, wheel and pointer it
// sends arrive as Qt reads them (a shifted keysym with its Shift), and what it reads of windows (process, focus,
// full-screen state, rectangle, blank cursor) matches what Qt set. The road tests trust these.

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRasterWindow>
#include <QWheelEvent>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/event_loop_wait.h"
#include "fixtures/fixtures.h"
#include "fixtures/gui/gui_session.h"
#include "fixtures/gui/x_input.h"
#include "fixtures/warning_guard.h"

namespace brisquelle::testing {
namespace {

using namespace std::chrono_literals;

// A window that records the input Qt hands it.
class Recorder : public QRasterWindow {
public:
    // One press as Qt reports it; the text is kept beside the key code because the two differ, as
    // for Escape, whose text is the single byte 1b.
    struct Key {
        int key = 0;
        QString text;
        Qt::KeyboardModifiers modifiers;
    };
    std::vector<Key> presses;
    std::vector<int> releases;
    // Event types in order of arrival, so a plain click reads as a press followed by a release.
    std::vector<QEvent::Type> buttons;
    // It is not reset between turns of the wheel, so a test has to count on from the earlier
    // total.
    int wheel = 0;  // the sum of the vertical angle deltas
    // Starts outside the window, so a move that never arrived cannot pass for one to a real point.
    QPoint pointer{-1, -1};

protected:
    // Repeats of a held key are dropped here and in the release handler, because the key test
    // waits for an exact number of releases.
    void keyPressEvent(QKeyEvent* event) override {
        if (!event->isAutoRepeat()) presses.push_back({event->key(), event->text(), event->modifiers()});
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        if (!event->isAutoRepeat()) releases.push_back(event->key());
    }
    void mousePressEvent(QMouseEvent* event) override { buttons.push_back(event->type()); }
    void mouseReleaseEvent(QMouseEvent* event) override { buttons.push_back(event->type()); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { buttons.push_back(event->type()); }
    void mouseMoveEvent(QMouseEvent* event) override { pointer = event->position().toPoint(); }
    void wheelEvent(QWheelEvent* event) override { wheel += event->angleDelta().y(); }
};

class XInputOnAQtWindow : public ::testing::Test {
protected:
    // The window manager must run before the window is shown, since it places the window and sets
    // its focus and state. The session precedes the window because a QWindow needs the application
    // object. The id is read last, once the window is exposed.
    void SetUp() override {
        x_.start_window_manager();
        install_warning_guard();
        session_.emplace(x_, false, QuickBackend::Software, "x_input_tests");
        window_.emplace();
        window_->resize(400, 300);
        window_->show();
        ASSERT_TRUE(process_until([&] { return window_->isExposed(); }, 10s)) << "the window manager did not map it";
        ASSERT_TRUE(input_.ok()) << input_.error();
        id_ = static_cast<unsigned long>(window_->winId());
    }
    // The window goes before the session it was made under, and both go while the display and
    // input_ still exist.
    void TearDown() override {
        window_.reset();
        session_.reset();
    }
    // A window point on the screen, where the window manager placed the window.
    QPoint on_screen(QPoint point) {
        // With the window at (10, 30), the point (120, 80) becomes (130, 110). The check is an
        // EXPECT because ASSERT cannot be used in a function that returns a value; without a
        // rectangle the test is marked failed and the point comes back unshifted.
        const auto rect = input_.screen_rect(id_);
        EXPECT_TRUE(rect.has_value());
        return rect ? QPoint(rect->x + point.x(), rect->y + point.y()) : point;
    }

    // Declared first because the initializer of input_ asks it for the display name; members are
    // destroyed in reverse, so the display also outlives input_.
    Xvfb x_;
    std::optional<GuiSession> session_;
    std::optional<Recorder> window_;
    XInput input_{x_.display()};
    unsigned long id_ = 0;
};

TEST_F(XInputOnAQtWindow, PointerButtonsAndWheelArriveWhereTheySay) {
    EXPECT_EQ(input_.windows_of_process(::getpid()), std::vector<unsigned long>{id_});
    const QPoint at = on_screen({120, 80});
    input_.move_pointer(at.x(), at.y());
    // The event position is relative to the window, so the offset added by on_screen must cancel
    // out exactly.
    EXPECT_TRUE(process_until([&] { return window_->pointer == QPoint(120, 80); }, 5s)) << window_->pointer.x();

    input_.click();
    ASSERT_TRUE(process_until([&] { return window_->buttons.size() == 2; }, 5s));
    EXPECT_EQ(window_->buttons, (std::vector<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease}));
    EXPECT_TRUE(process_until([&] { return input_.has_focus(id_); }, 5s)) << "the click gave no focus";

    window_->buttons.clear();
    // Qt's usual double-click interval is 400 ms; a shorter pause could pair the next press with
    // the earlier click and upset the counts below.
    process_for(600ms);  // apart from the click before
    input_.double_click();
    // A QWindow gets five events: press, release, second press, double click, release. Qt sends
    // the double click in addition to the second press.
    ASSERT_TRUE(process_until([&] { return window_->buttons.size() == 5; }, 5s)) << window_->buttons.size();
    EXPECT_EQ(std::count(window_->buttons.begin(), window_->buttons.end(), QEvent::MouseButtonDblClick), 1);

    // One notch is an angle delta of 120, so two give 240; the three notches back then take off
    // 360 and leave -120.
    input_.wheel(2);
    EXPECT_TRUE(process_until([&] { return window_->wheel == 240; }, 5s)) << window_->wheel;
    input_.wheel(-3);
    EXPECT_TRUE(process_until([&] { return window_->wheel == -120; }, 5s)) << window_->wheel;
}

TEST_F(XInputOnAQtWindow, KeysArriveAsQtReadsThem) {
    const QPoint at = on_screen({50, 50});
    input_.move_pointer(at.x(), at.y());
    input_.click();
    // Waits for the X focus and for Qt to have noticed it, since keys sent earlier could miss the
    // window.
    ASSERT_TRUE(process_until([&] { return input_.has_focus(id_) && window_->isActive(); }, 5s));

    struct Case {
        const char* keysym;
        int key;
        const char* text;
        bool shift;
    };
    const Case cases[] = {
        {"j", Qt::Key_J, "j", false},          {"5", Qt::Key_5, "5", false},
        {"space", Qt::Key_Space, " ", false},  {"greater", Qt::Key_Greater, ">", true},
        {"Up", Qt::Key_Up, "", false},
        {"Down", Qt::Key_Down, "", false},     {"Escape", Qt::Key_Escape, "\x1b", false},
        {"Return", Qt::Key_Return, "\r", false},
    };
    for (const Case& c : cases) {
        window_->presses.clear();
        window_->releases.clear();
        ASSERT_TRUE(input_.key(c.keysym)) << c.keysym;
        // A shifted keysym also releases Shift. Waiting for both keeps a late release from being
        // counted in the next case.
        const std::size_t releases = c.shift ? 2 : 1;
        ASSERT_TRUE(process_until([&] { return window_->releases.size() == releases; }, 5s)) << c.keysym;
        // Shift itself comes first when the keysym needs it.
        const auto pressed = std::find_if(window_->presses.begin(), window_->presses.end(),
                                          [](const Recorder::Key& k) { return k.key != Qt::Key_Shift; });
        ASSERT_NE(pressed, window_->presses.end()) << c.keysym;
        EXPECT_EQ(pressed->key, c.key) << c.keysym;
        EXPECT_EQ(pressed->text.toStdString(), c.text) << c.keysym;
        EXPECT_EQ(pressed->modifiers.testFlag(Qt::ShiftModifier), c.shift) << c.keysym;
        // Searched for rather than read by position, as the release of Shift is in the same list.
        EXPECT_NE(std::find(window_->releases.begin(), window_->releases.end(), c.key), window_->releases.end())
            << c.keysym;
    }
    EXPECT_FALSE(input_.key("NoSuchKeysym"));
}

TEST_F(XInputOnAQtWindow, ReadsTheFullScreenStateAndTheBlankCursor) {
    // Checked first, so that finding the atom later proves a change.
    EXPECT_FALSE(input_.has_atom(id_, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN"));
    window_->showFullScreen();
    const auto screen = input_.screen_size();
    // The state and the new size can arrive at different moments, so both must hold in the same
    // poll.
    EXPECT_TRUE(process_until([&] {
        const auto rect = input_.screen_rect(id_);
        return input_.has_atom(id_, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN") && rect &&
               rect->width == screen.width && rect->height == screen.height;
    }, 5s));

    // The cursor shown is that of the window under the pointer, so the pointer is put over the
    // full-screen window.
    input_.move_pointer(screen.width / 2, screen.height / 2);
    // Compared with a filled optional, so an empty answer counts neither as visible nor as hidden.
    EXPECT_TRUE(process_until([&] { return input_.cursor_visible() == std::optional<bool>(true); }, 5s));
    window_->setCursor(Qt::BlankCursor);
    EXPECT_TRUE(process_until([&] { return input_.cursor_visible() == std::optional<bool>(false); }, 5s));
    window_->unsetCursor();
    EXPECT_TRUE(process_until([&] { return input_.cursor_visible() == std::optional<bool>(true); }, 5s));

    window_->showNormal();
    EXPECT_TRUE(process_until([&] { return !input_.has_atom(id_, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN"); }, 5s));
}

}  // namespace
}  // namespace brisquelle::testing
