#pragma once
// The application run in this process under a private X server, inside a test program folder (stub yt-dlp,
// curl routed to the loopback site server), with private data folders and a clock the test moves. Any Qt or
// QML warning fails the test.

#include <QCoreApplication>
#include <QImage>
#include <QQuickItem>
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
#include "playback/playback_service.h"
#include "fixtures/event_loop_wait.h"
#include "fixtures/fixtures.h"
#include "fixtures/gui/gui_session.h"

namespace brisquelle::app_test {

namespace t = brisquelle::testing;
using namespace std::chrono_literals;

// Warnings and worse that Qt reported in this process.
std::vector<std::string>& qt_warnings();

// The shared harness's waits, library reads and screenshots, under the names these tests use.
using t::process_for;
using t::process_until;
using t::query_text;
using t::screenshot;

// Shows the run's window and waits until the X server exposes it; the second form at a size of its own.
bool show_window(App& app);
bool show_window(App& app, QSize size);
// The first item below `root` (tree order) with that object name, or null.
QQuickItem* find_item(QQuickItem* root, const QString& name);

// The names of this process's threads as the kernel keeps them (15 bytes at most).
std::multiset<std::string> thread_names();
// Whether a thread whose kernel name starts with `prefix` runs.
bool thread_running(const std::string& prefix);
// Waits (at most t::kPromptly) until such a thread is listed: a new thread names itself once it runs.
bool thread_started(const std::string& prefix);
// Waits (at most t::kPromptly) until no such thread is listed: the kernel lists a joined thread a moment longer.
bool thread_gone(const std::string& prefix);
// The command names of this process's children, the display server and its window manager aside.
std::vector<std::string> child_processes();
// Every item under `root` with that object name, in tree order.
QList<QQuickItem*> items_named(QQuickItem* root, const QString& name);

// The channels of a playback service that the test plays itself (AppConfig::playback = factory()).
struct FakeService {
    std::shared_ptr<RequestChannel> requests = std::make_shared<RequestChannel>();
    std::shared_ptr<EventChannel> events = std::make_shared<EventChannel>();
    std::shared_ptr<SoftwareRenderConfig> config = std::make_shared<SoftwareRenderConfig>(SoftwareRenderMode{});
    std::shared_ptr<FrameMailbox> mailbox = std::make_shared<FrameMailbox>();
    std::vector<PlaybackRequest> seen;

    auto factory() {
        return [this](SoftwareRenderMode, std::shared_ptr<GlVideoSlot>) -> Result<PlaybackServiceHandle> {
            return PlaybackServiceHandle(requests, events, config, mailbox, ThreadHandle{});
        };
    }
    void collect() {
        while (auto r = requests->try_receive()) seen.push_back(std::move(*r));
    }
    // Runs the loop until a request of kind T for `session` arrived.
    template <class T>
    const T* wait_for(std::uint64_t session) {
        const T* found = nullptr;
        process_until([&] {
            collect();
            for (const auto& r : seen) {
                if (const T* t = std::get_if<T>(&r); t != nullptr && t->session == session) found = t;
            }
            return found != nullptr;
        });
        return found;
    }
    void send(PlaybackEvent event) { events->try_send(event); }
};

// Counts the frames a window swaps from its construction.
class FrameCount {
public:
    explicit FrameCount(QQuickWindow& window);
    int frames() const { return frames_; }
    // Runs the event loop, asking the window for a frame at each turn, until it has swapped `frames` more and
    // `held` has passed; false when the harness's bound ran out first.
    bool draw_for(int frames, std::chrono::milliseconds held);

private:
    QQuickWindow& window_;
    QObject context_;
    int frames_ = 0;
};

class AppFixture : public ::testing::Test {
protected:
    // In the parent: runs the test in a program folder and returns false. In the child: returns true.
    bool enter(const t::ProgramFolderSetup& setup, std::vector<std::string> env = {});
    // enter() with a stub yt-dlp answering by `rules` (only the parent's count) and the software video output.
    bool enter_with_stub(std::vector<t::StubRule> rules);
    // enter_with_stub() with a stub that answers a search and the extraction of its results (a stream that does not
    // play), then bring_up() on the software renderer.
    bool enter_with_results();
    // The display, the application object and the event loop's proxy end, with `opengl` rendering and the Qt
    // Quick backend `backend` (Qt's default unless a test asks for the software one).
    void bring_up(bool opengl, t::QuickBackend backend = t::QuickBackend::Cleared);
    // A configuration on the fixture's clock.
    AppConfig config();
    void TearDown() override;

    // The data folders that the parent gave the child.
    std::filesystem::path roaming() const { return std::filesystem::path(std::getenv("APPDATA")) / "Brisquelle"; }
    std::filesystem::path library_file() const { return roaming() / "library.sqlite"; }

    t::TempDir data_;
    t::ManualClock clock_;
    std::optional<t::Xvfb> x_;
    std::optional<t::GuiSession> session_;
};

}  // namespace brisquelle::app_test
