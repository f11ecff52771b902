#pragma once
// The real main window for the markup tests: one private X server and one application per test program, on
// the renderer the program was built for (BRISQUELLE_TEST_RENDERER "opengl" or "software"); a fresh MainWindow,
// engine and window per test. Any Qt or QML warning fails the running test.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/main_window/main_window.h"
#include "fixtures/event_loop_wait.h"
#include "fixtures/gui/gui_session.h"

namespace brisquelle::testing {

// "opengl" or "software".
std::string renderer_name();

class WindowUnderTest {
public:
    WindowUnderTest();
    ~WindowUnderTest();

    MainWindow& mw() { return main_window_; }
    QQmlEngine& engine() { return *engine_; }
    // A component made from `qml` (importing QtQuick and the window's module), placed in the window at (x, y).
    QQuickItem* create(const QString& qml, qreal x = 0, qreal y = 0);
    QQuickWindow& window() { return *window_; }
    bool ok() const { return window_ != nullptr; }
    const std::string& error() const { return error_; }

    // Resizes the window and waits until the layout follows.
    void resize(int width, int height);
    // The first item with that object name, or null.
    QQuickItem* find(const char* name);
    bool exists(const char* name);
    // Every item of the window's item tree with that object name (every item for an empty name), in tree order.
    QList<QQuickItem*> items(const QString& name);
    // The item's rectangle in window coordinates.
    static QRectF scene_rect(const QQuickItem& item);
    // The window's pixels after the next frame.
    QImage grab();
    // The window's default font ("Segoe UI" 14 px, which fontconfig substitutes).
    QFont window_font() const;

private:
    MainWindow main_window_;
    std::optional<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
    std::optional<std::string> scene_error_;
    std::string error_;
};

// A test on a fresh main window; it stops at once when the window did not come up.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(w.ok()) << w.error(); }
    // The named item's rectangle in window coordinates; a missing item fails the test and gives an empty one.
    QRectF rect(const char* name);
    WindowUnderTest w;
};

// Pixel colours within a small tolerance (antialiasing, dithering).
bool near(QRgb pixel, QColor expected, int tolerance = 6);

}  // namespace brisquelle::testing
