// Closing the built program's window while a video plays, as a person does it: the window manager (openbox) is
// asked to close the window and sends the program its close request. On the OpenGL path the render context must
// be freed while the window still has its surface, before the event loop ends, so that the player's drop at the
// service join finds nothing attached and does not wait for the detach time. Both paths are closed in the same
// run: their close times, from the request to the end of the process, are reported side by side.

#include <QRect>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/library/database.h"
#include "core/library/history.h"
#include "fixtures/fixtures.h"
#include "fixtures/gui/gui_session.h"
#include "fixtures/gui/x_input.h"

namespace {

namespace t = brisquelle::testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kVideoId = "x1Fh-zm9tbR";
// The home page's one resume tile, in window coordinates of the 1320 × 780 layout.
const QPoint kResumeTile(430, 255);

template <class Done>
bool wait_until(Done done, std::chrono::milliseconds bound, std::chrono::milliseconds step = 50ms) {
    const auto deadline = Clock::now() + bound;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

// The position of the first line holding `text` at or after `from`, or npos.
std::size_t line_with(const std::vector<std::string>& lines, const std::string& text, std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].find(text) != std::string::npos) return i;
    }
    return std::string::npos;
}

struct Closed {
    double seconds = -1;  // from the close request to the end of the process
    std::optional<int> exit_code;
    std::vector<std::string> trace;  // the program's standard error, line by line
};

class CloseRoad : public ::testing::Test {
protected:
    void SetUp() override {
        x_.emplace();
        x_->start_window_manager();
        input_.emplace(x_->display());
        ASSERT_TRUE(input_->ok()) << input_->error();
        clip_ = t::make_clip(media_.path(), {.width = 320, .height = 240, .fps = 30, .seconds = 30});
        const std::string path =
            fmt::format("/clip.mp4?expire={}", static_cast<std::int64_t>(std::time(nullptr)) + 3600);
        site_.emplace(std::vector<t::SiteCase>{{.path = path, .content_type = "video/mp4", .body = t::read_file(clip_)}});
        t::ProgramFolderSetup setup;
        setup.site = &*site_;
        setup.stub_engine = true;
        setup.stub_rules = {
            {.when = "ytsearch", .stdout_bytes = "{\"entries\": []}"},
            {.when = kVideoId,
             .stdout_bytes = t::combined_extraction(fmt::format("https://127.0.0.1:{}{}", site_->port(), path), 320,
                                                    240, kVideoId)},
        };
        folder_.emplace(t::built_program(), setup);
        sound_.emplace(data_ / "sound");
    }

    // Starts the program on one path with the video in its history, plays it from the home page's resume tile,
    // lets it play, then has the window manager close the window.
    Closed play_then_close(bool opengl) {
        Closed closed;
        const fs::path run = data_ / (opengl ? "opengl" : "software");
        fs::create_directories(run / "home");
        fs::create_directories(run / "runtime");
        fs::permissions(run / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        {
            auto db = brisquelle::open_library(run / "roaming" / "Brisquelle" / "library.sqlite");
            EXPECT_TRUE(db) << db.error().message;
            if (!db) return closed;
            EXPECT_TRUE(brisquelle::record_history_view(
                *db, brisquelle::VideoEntry{.id = kVideoId, .title = "Jazz du dimanche", .channel = "Chaîne Jazz 0"}));
        }
        std::vector<std::string> argv = {folder_->executable().string()};
        if (!opengl) argv.push_back("--software");
        const fs::path log = run / "program.log";
        std::optional<t::BackgroundProgram> program;
        program.emplace(argv,
                        std::vector<std::string>{
                            "DISPLAY=" + x_->display(), "HOME=" + (run / "home").string(),
                            "APPDATA=" + (run / "roaming").string(), "LOCALAPPDATA=" + (run / "local").string(),
                            "XDG_RUNTIME_DIR=" + (run / "runtime").string(), sound_->client_environment(),
                            "BRISQUELLE_PLAYER_TRACE=1", "QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "WAYLAND_DISPLAY",
                            "BRISQUELLE_VIDEO_OUTPUT"},
                        log);
        unsigned long window = 0;
        EXPECT_TRUE(wait_until([&] {
            const auto windows = input_->windows_of_process(program->pid());
            if (windows.empty()) return false;
            const auto rect = input_->screen_rect(windows.front());
            if (!rect || rect->width != 1320 || rect->height != 780) return false;
            window = windows.front();
            return true;
        }, 30s)) << "no 1320 × 780 window";
        if (window == 0) return closed;
        const auto logged = [&](const std::string& text) { return t::read_file(log).find(text) != std::string::npos; };
        // The resume tile is drawn once the home page has read the history.
        EXPECT_TRUE(wait_until([&] { return logged("ui.tick.end"); }, 15s));
        std::this_thread::sleep_for(1s);
        const auto rect = input_->screen_rect(window);
        input_->move_pointer(rect->x + kResumeTile.x(), rect->y + kResumeTile.y());
        input_->click();
        EXPECT_TRUE(wait_until([&] { return logged("] ui.loaded session="); }, 60s)) << "the video did not start";
        EXPECT_TRUE(wait_until([&] { return sound_->level() > 200; }, 30s)) << "no sound reached the output";
        std::this_thread::sleep_for(1s);

        const auto asked = Clock::now();
        input_->close_window(window);
        if (wait_until([&] { return !program->running(); }, 60s, 2ms)) {
            closed.seconds = std::chrono::duration<double>(Clock::now() - asked).count();
        }
        closed.exit_code = program->exit_code();
        program.reset();
        std::istringstream lines(t::read_file(log));
        for (std::string line; std::getline(lines, line);) closed.trace.push_back(line);
        return closed;
    }

    t::TempDir data_;
    t::TempDir media_;
    fs::path clip_;
    std::optional<t::Xvfb> x_;
    std::optional<t::XInput> input_;
    std::optional<t::SiteServer> site_;
    std::optional<t::TestProgramFolder> folder_;
    std::optional<t::SoundServer> sound_;
};

TEST_F(CloseRoad, WindowManagerClosesWhilePlayingOnBothPaths) {
    const Closed software = play_then_close(false);
    const Closed opengl = play_then_close(true);
    for (const Closed* c : {&software, &opengl}) {
        const std::string path = c == &opengl ? "OpenGL" : "software";
        ASSERT_GT(c->seconds, 0) << path << ": the program did not end after the close request";
        EXPECT_EQ(c->exit_code, std::optional<int>(0)) << path;
        const std::size_t request = line_with(c->trace, "] ui.window-close");
        const std::size_t loop_end = line_with(c->trace, "] ui.event-loop.end");
        ASSERT_NE(request, std::string::npos) << path << ": no close request reached the program";
        ASSERT_NE(loop_end, std::string::npos) << path;
        EXPECT_LT(request, loop_end) << path;
        EXPECT_NE(line_with(c->trace, "] player.drop.end", loop_end), std::string::npos) << path;
        EXPECT_EQ(line_with(c->trace, "player.drop.context-still-attached"), std::string::npos) << path;
    }
    // On OpenGL the render context is freed between the close request and the end of the event loop, while the
    // window still has its surface, and the player's drop comes after it.
    const std::size_t request = line_with(opengl.trace, "] ui.window-close");
    const std::size_t freed = line_with(opengl.trace, "] render.context.free.end", request);
    EXPECT_LT(freed, line_with(opengl.trace, "] ui.event-loop.end")) << "the render context was freed late";
    EXPECT_LT(freed, line_with(opengl.trace, "] player.drop.begin", request));
    EXPECT_EQ(line_with(opengl.trace, "] render.context.free.begin", freed + 1), std::string::npos)
        << "a second render context was freed after the window went";

    // The close times of the two paths, measured in this run: reported, not bounded.
    const double ratio = opengl.seconds / software.seconds;
    RecordProperty("close_software_ms", static_cast<int>(software.seconds * 1000));
    RecordProperty("close_opengl_ms", static_cast<int>(opengl.seconds * 1000));
    std::printf("close while playing: software %.3f s, OpenGL %.3f s, ratio %.2f\n", software.seconds,
                opengl.seconds, ratio);
}

}  // namespace
