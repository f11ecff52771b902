// The built program playing a video, driven as a person does it. Closing its window: the window manager (openbox)
// is asked to close the window and sends the program its close request. On the OpenGL path the render context must
// be freed while the window still has its surface, before the event loop ends, so that the player's drop at the
// service join finds nothing attached and does not wait for the detach time. Both paths are closed in the same
// run: their close times, from the request to the end of the process, are reported side by side. And Escape, which
// sends the player to the mini-player under a still pointer.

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

#include "library/database.h"
#include "library/history.h"
#include "fixtures/fixtures.h"
#include "fixtures/gui/gui_session.h"
#include "fixtures/gui/x_input.h"

namespace {

namespace t = brisquelle::testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using t::wait_until;

constexpr const char* kVideoId = "x1Fh-zm9tbR";
// The home page's one resume tile, in window coordinates of the 1320 × 780 layout.
const QPoint kResumeTile(430, 255);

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

class PlayingProgram : public ::testing::Test {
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

    // The program running on one path, playing the video of its history from the home page's resume tile.
    struct Playing {
        std::optional<t::BackgroundProgram> program;
        unsigned long window = 0;
        fs::path log;
        QPoint on_screen(QPoint at, t::XInput& input) const {
            const auto rect = input.screen_rect(window);
            return rect ? QPoint(rect->x + at.x(), rect->y + at.y()) : at;
        }
    };
    void start_playing(bool opengl, Playing& playing) {
        const fs::path run = data_ / (opengl ? "opengl" : "software");
        fs::create_directories(run / "home");
        fs::create_directories(run / "runtime");
        fs::permissions(run / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        {
            auto db = brisquelle::open_library(run / "roaming" / "Brisquelle" / "library.sqlite");
            ASSERT_TRUE(db) << db.error().message;
            ASSERT_TRUE(brisquelle::record_history_view(
                *db, brisquelle::VideoEntry{.id = kVideoId, .title = "Jazz du dimanche", .channel = "Chaîne Jazz 0"}));
        }
        std::vector<std::string> argv = {folder_->executable().string()};
        if (!opengl) argv.push_back("--software");
        playing.log = run / "program.log";
        playing.program.emplace(argv,
                                std::vector<std::string>{
                                    "DISPLAY=" + x_->display(), "HOME=" + (run / "home").string(),
                                    "APPDATA=" + (run / "roaming").string(), "LOCALAPPDATA=" + (run / "local").string(),
                                    "XDG_RUNTIME_DIR=" + (run / "runtime").string(), sound_->client_environment(),
                                    "BRISQUELLE_PLAYER_TRACE=1", "QT_QPA_PLATFORM", "QT_QUICK_BACKEND",
                                    "WAYLAND_DISPLAY", "BRISQUELLE_VIDEO_OUTPUT"},
                                playing.log);
        ASSERT_TRUE(wait_until([&] {
            const auto windows = input_->windows_of_process(playing.program->pid());
            if (windows.empty()) return false;
            const auto rect = input_->screen_rect(windows.front());
            if (!rect || rect->width != 1320 || rect->height != 780) return false;
            playing.window = windows.front();
            return true;
        }, 30s)) << "no 1320 × 780 window";
        const auto logged = [&](const std::string& text) {
            return t::read_file(playing.log).find(text) != std::string::npos;
        };
        // The resume tile is drawn once the home page has read the history.
        ASSERT_TRUE(wait_until([&] { return logged("ui.tick.end"); }, 15s));
        std::this_thread::sleep_for(1s);
        const QPoint tile = playing.on_screen(kResumeTile, *input_);
        input_->move_pointer(tile.x(), tile.y());
        input_->click();
        ASSERT_TRUE(wait_until([&] { return logged("] ui.loaded session="); }, 60s)) << "the video did not start";
        ASSERT_TRUE(wait_until([&] { return sound_->level() > 200; }, 30s)) << "no sound reached the output";
        std::this_thread::sleep_for(1s);
    }

    // Plays on one path, then has the window manager close the window.
    Closed play_then_close(bool opengl) {
        Closed closed;
        Playing playing;
        start_playing(opengl, playing);
        if (::testing::Test::HasFatalFailure() || !playing.program) return closed;
        std::optional<t::BackgroundProgram>& program = playing.program;
        const unsigned long window = playing.window;
        const fs::path& log = playing.log;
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

TEST_F(PlayingProgram, WindowManagerClosesItWhilePlayingOnBothPaths) {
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
    // The OpenGL render context was made with the window's X11 display, which hardware decoding needs on X11.
    EXPECT_NE(line_with(opengl.trace, "] player.render-context.create.begin api=opengl x11-display=yes"),
              std::string::npos);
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

// Escape with the pointer resting on the watch box sends the player to the corner, away from the pointer: the
// mini-player shows neither its veil nor its buttons until the pointer comes onto it.
TEST_F(PlayingProgram, MiniPlayerAfterEscapeWithoutItsVeil) {
    Playing playing;
    start_playing(true, playing);
    ASSERT_FALSE(HasFatalFailure());
    const QPoint over_watch_box = playing.on_screen(QPoint(450, 320), *input_);
    input_->move_pointer(over_watch_box.x(), over_watch_box.y());
    input_->move_pointer(over_watch_box.x() + 10, over_watch_box.y() + 10);
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(input_->key("Escape"));
    // The mini-player's picture beside its expand button, and the button's own white strokes.
    const QRect mini(904, 479, 400, 225);
    const auto veiled = [&](const QImage& shot) {
        int white = 0;
        for (int y = mini.top() + 10; y < mini.top() + 38; ++y) {
            for (int x = mini.left() + 10; x < mini.left() + 38; ++x) {
                const QRgb p = shot.pixel(x, y);
                white += qRed(p) > 230 && qGreen(p) > 230 && qBlue(p) > 230;
            }
        }
        return white > 8;
    };
    t::TempDir shots;
    QImage shot;
    // The mini-player shows its moving picture; its buttons must not come with it.
    ASSERT_TRUE(wait_until([&] {
        shot = t::screenshot(*x_, playing.window, shots);
        return !shot.isNull() && shot.rect().contains(mini) &&
               std::max({qRed(shot.pixel(mini.center())), qGreen(shot.pixel(mini.center())),
                         qBlue(shot.pixel(mini.center()))}) > 60;
    }, 10s)) << "no mini-player";
    std::this_thread::sleep_for(700ms);
    shot = t::screenshot(*x_, playing.window, shots);
    EXPECT_FALSE(veiled(shot)) << "the mini-player shows its buttons under a pointer that is elsewhere";
    const QPoint on_mini = playing.on_screen(QPoint(mini.left() + 100, mini.top() + 150), *input_);
    input_->move_pointer(on_mini.x(), on_mini.y());
    EXPECT_TRUE(wait_until([&] {
        shot = t::screenshot(*x_, playing.window, shots);
        return !shot.isNull() && veiled(shot);
    }, 5s)) << "the pointer on the mini-player did not show its buttons";
}

}  // namespace
