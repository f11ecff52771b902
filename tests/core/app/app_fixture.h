#pragma once
// The application run in this process under a private X server, inside a test program folder (stub yt-dlp,
// curl routed to the loopback site server), with private data folders and a clock the test moves. Any Qt or
// QML warning fails the test.

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QQuickWindow>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app.h"
#include "core/main_window/window_view.h"
#include "fixtures/fixtures.h"
#include "window/event_loop.h"

namespace brisquelle::app_test {

namespace t = brisquelle::testing;
using namespace std::chrono_literals;

// Warnings and worse that Qt reported in this process.
std::vector<std::string>& qt_warnings();

// Runs the event loop (timers included) until `done` holds, at most `bound`.
bool process_until(const std::function<bool()>& done, std::chrono::milliseconds bound = 30s);
// Runs the event loop for `span`.
void process_for(std::chrono::milliseconds span);

// The names of this process's threads as the kernel keeps them (15 bytes at most).
std::multiset<std::string> thread_names();
// Whether a thread whose kernel name starts with `prefix` runs.
bool thread_running(const std::string& prefix);
// The command names of this process's children, the display server and its window manager aside.
std::vector<std::string> child_processes();

// One SQL value of the library, as text ("" when there is no row).
std::string query_text(const std::filesystem::path& library, const std::string& sql);

// The window's pixels as the X server holds them.
QImage screenshot(const t::Xvfb& x, const QWindow& window, const t::TempDir& dir);

class AppFixture : public ::testing::Test {
protected:
    // In the parent: runs the test in a program folder and returns false. In the child: returns true.
    bool enter(const t::ProgramFolderSetup& setup, std::vector<std::string> env = {});
    // The display, the application object and the event loop's proxy end, with `opengl` rendering.
    void bring_up(bool opengl);
    // A configuration on the fixture's clock.
    AppConfig config();
    void TearDown() override;

    // The data folders that the parent gave the child.
    std::filesystem::path roaming() const { return std::filesystem::path(std::getenv("APPDATA")) / "Brisquelle"; }
    std::filesystem::path library_file() const { return roaming() / "library.sqlite"; }

    t::TempDir data_;
    t::ManualClock clock_;
    std::optional<t::Xvfb> x_;
    int argc_ = 1;
    char name_[16] = "app_tests";
    char* argv_[2] = {name_, nullptr};
    std::optional<QApplication> qapp_;
    std::optional<UiEventLoop> loop_;
};

}  // namespace brisquelle::app_test
