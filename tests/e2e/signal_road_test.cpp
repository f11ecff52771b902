// The built program ended by a signal while it works, as a logout (SIGTERM) or a kill (SIGKILL) ends it: a search
// runs, its engine has started a helper of its own, and on the first road a video plays in the mini-player.
// SIGTERM closes it as its window's close does (the position stored, the status of a normal close) and leaves
// no process it started; after SIGKILL no process it started is left either. The program was given a
// descriptor by the test, as a parent leaves one open: no child of it holds that descriptor. What it creates in its
// data folders is its user's alone, and a data folder an earlier version left open is closed to others.

#include <sys/stat.h>
#include <unistd.h>

#include <QPoint>

#include <chrono>
#include <cstdint>
#include <csignal>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fixtures/fixtures.h"
#include "fixtures/gui/x_input.h"
#include "library/database.h"
#include "library/history.h"

namespace {

namespace t = brisquelle::testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kVideoId = "x1Fh-zm9tbR";
// Window coordinates of the 1320 × 780 layout.
const QPoint kResumeTile(430, 255);
const QPoint kSearchField(600, 28);
// The descriptor the program is given by the test.
constexpr int kInheritedFd = 9;

template <class Done>
bool wait_until(Done done, std::chrono::milliseconds bound, std::chrono::milliseconds step = 50ms) {
    const auto deadline = Clock::now() + bound;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

// One process as /proc shows it: its start time tells it from a later process with the same id.
struct Process {
    pid_t pid = 0;
    pid_t parent = 0;
    char state = '?';
    std::uint64_t start = 0;
    std::string name;
};

std::optional<Process> read_process(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    const auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return std::nullopt;
    Process p;
    p.pid = pid;
    p.name = line.substr(open + 1, close - open - 1);
    std::istringstream fields(line.substr(close + 2));
    std::vector<std::string> rest;
    for (std::string field; fields >> field;) rest.push_back(field);
    if (rest.size() < 20) return std::nullopt;
    p.state = rest[0][0];
    p.parent = std::stoi(rest[1]);
    p.start = std::stoull(rest[19]);  // field 22 of the file
    return p;
}

// Every process below `root` in the process tree now.
std::vector<Process> descendants(pid_t root) {
    std::multimap<pid_t, Process> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (auto p = read_process(std::stoi(name))) children.emplace(p->parent, *p);
    }
    std::vector<Process> found;
    std::vector<pid_t> parents = {root};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (auto [at, end] = children.equal_range(parent); at != end; ++at) {
            found.push_back(at->second);
            parents.push_back(at->second.pid);
        }
    }
    return found;
}

// Gone, a zombie, or its id taken by a later process.
bool ended(const Process& p) {
    const auto now = read_process(p.pid);
    return !now || now->start != p.start || now->state == 'Z';
}

// Whether the process holds the pipe named `pipe` ("pipe:[inode]") among its descriptors.
bool holds(pid_t pid, const std::string& pipe) {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code unreadable;
        if (fs::read_symlink(fd.path(), unreadable).string() == pipe) return true;
    }
    return false;
}

std::size_t line_with(const std::vector<std::string>& lines, const std::string& text, std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].find(text) != std::string::npos) return i;
    }
    return std::string::npos;
}

// Every folder below `folder` (itself included) has mode 0700 and every file 0600; the paths that do not.
std::vector<std::string> not_private(const fs::path& folder) {
    std::vector<std::string> open;
    const auto check = [&](const fs::path& path) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) return;
        const mode_t mode = info.st_mode & 07777;
        const mode_t wanted = S_ISDIR(info.st_mode) ? 0700 : 0600;
        if (mode != wanted) open.push_back(fmt::format("{} {:o}", path.string(), mode));
    };
    check(folder);
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) check(entry.path());
    return open;
}

class SignalledProgram : public ::testing::Test {
protected:
    void SetUp() override {
        x_.emplace();
        x_->start_window_manager();
        input_.emplace(x_->display());
        ASSERT_TRUE(input_->ok()) << input_->error();
        clip_ = t::make_clip(media_.path(), {.width = 320, .height = 240, .fps = 30, .seconds = 60});
        const std::string path =
            fmt::format("/clip.mp4?expire={}", static_cast<std::int64_t>(std::time(nullptr)) + 3600);
        site_.emplace(std::vector<t::SiteCase>{
            {.path = path, .content_type = "video/mp4", .body = t::read_file(clip_)},
            {.path = "/repos/yt-dlp/yt-dlp/releases/latest",
             .host = "api.github.com",
             .content_type = "application/json",
             .body = R"({"tag_name":"2025.01.15","draft":false,"prerelease":false})"}});
        t::ProgramFolderSetup setup;
        setup.site = &*site_;
        setup.stub_engine = true;
        setup.stub_rules = {
            // The search outlasts the test; its engine starts a helper that would outlast it too.
            {.when = "ytsearch", .sleep_ms = 600'000, .descendant_sleep_ms = 600'000},
            {.when = kVideoId,
             .stdout_bytes = t::combined_extraction(fmt::format("https://127.0.0.1:{}{}", site_->port(), path), 320,
                                                    240, kVideoId)},
        };
        folder_.emplace(t::built_program(), setup);
        sound_.emplace(data_ / "sound");
        ASSERT_EQ(::pipe(inherited_), 0);  // without close-on-exec, as a parent's descriptor
        struct stat info {};
        ASSERT_EQ(::fstat(inherited_[0], &info), 0);
        inherited_pipe_ = fmt::format("pipe:[{}]", info.st_ino);
    }
    void TearDown() override {
        for (const Process& p : started_) {
            if (!ended(p)) ::kill(p.pid, SIGKILL);  // whatever the verdict, nothing stays behind
        }
        ::close(inherited_[0]);
        ::close(inherited_[1]);
    }

    fs::path run_folder(const std::string& name) const { return data_ / name; }
    std::vector<std::string> environment(const fs::path& run) const {
        return {"DISPLAY=" + x_->display(), "HOME=" + (run / "home").string(),
                "APPDATA=" + (run / "roaming").string(), "LOCALAPPDATA=" + (run / "local").string(),
                "XDG_RUNTIME_DIR=" + (run / "runtime").string(), sound_->client_environment(),
                "BRISQUELLE_PLAYER_TRACE=1", "QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "WAYLAND_DISPLAY",
                "BRISQUELLE_VIDEO_OUTPUT"};
    }

    // Starts the program on `run`'s folders; once its window is up, plays the history's video from the home
    // page and sends it to the mini-player when `play`, then searches. Returns once the search's engine and its
    // helper run; `started_` then lists every process below the program.
    void start_working(const fs::path& run, bool opengl, bool play) {
        fs::create_directories(run / "home");
        fs::create_directories(run / "runtime");
        fs::permissions(run / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        std::vector<std::string> argv = {folder_->executable().string()};
        if (!opengl) argv.push_back("--software");
        log_ = run / "program.log";
        program_.emplace(argv, environment(run), log_, std::vector<std::pair<int, int>>{{inherited_[1], kInheritedFd}});
        ASSERT_TRUE(wait_until([&] {
            const auto windows = input_->windows_of_process(program_->pid());
            if (windows.empty()) return false;
            const auto rect = input_->screen_rect(windows.front());
            if (!rect || rect->width != 1320 || rect->height != 780) return false;
            window_ = windows.front();
            return true;
        }, 30s)) << "no 1320 × 780 window";
        ASSERT_TRUE(wait_until([&] { return logged("ui.tick.end"); }, 15s));
        std::this_thread::sleep_for(1s);
        if (play) {
            click_at(kResumeTile);
            ASSERT_TRUE(wait_until([&] { return logged("] ui.loaded session="); }, 60s)) << "the video did not start";
            ASSERT_TRUE(wait_until([&] { return sound_->level() > 200; }, 30s)) << "no sound reached the output";
            ASSERT_TRUE(input_->key("Escape"));  // the mini-player: the header's search box is shown again
            std::this_thread::sleep_for(500ms);
        }
        click_at(kSearchField);
        ASSERT_TRUE(wait_until([&] { return input_->has_focus(window_); }, t::kPromptly));
        std::this_thread::sleep_for(300ms);
        for (const char c : std::string("jazz")) ASSERT_TRUE(input_->key(std::string(1, c)));
        ASSERT_TRUE(input_->key("Return"));
        ASSERT_TRUE(wait_until([&] {
            started_ = descendants(program_->pid());
            for (const Process& p : started_) {
                if (p.name == "sleep") return true;
            }
            return false;
        }, 30s)) << "the search's engine did not start its helper";
    }

    bool logged(const std::string& text) const { return t::read_file(log_).find(text) != std::string::npos; }
    std::vector<std::string> trace() const {
        std::istringstream lines(t::read_file(log_));
        std::vector<std::string> out;
        for (std::string line; std::getline(lines, line);) out.push_back(line);
        return out;
    }
    void click_at(QPoint at) {
        const auto rect = input_->screen_rect(window_);
        if (rect) at += QPoint(rect->x, rect->y);
        input_->move_pointer(at.x(), at.y());
        input_->click();
    }
    // The signal, then the end of the program (nullopt when it did not end).
    std::optional<int> end_with(int signal_number) {
        ::kill(program_->pid(), signal_number);
        if (!wait_until([&] { return !program_->running(); }, 60s)) return std::nullopt;
        return program_->exit_code();
    }
    void expect_no_child_holds_the_descriptor(const std::string& road) {
        ASSERT_FALSE(started_.empty());
        for (const Process& p : started_) {
            EXPECT_FALSE(holds(p.pid, inherited_pipe_)) << road << ": " << p.name << " holds the program's descriptor";
        }
    }
    void expect_all_ended(const std::string& road) {
        for (const Process& p : started_) {
            EXPECT_TRUE(wait_until([&] { return ended(p); }, t::kPromptly)) << road << ": " << p.name << " is left";
        }
    }

    t::TempDir data_;
    t::TempDir media_;
    fs::path clip_;
    std::optional<t::Xvfb> x_;
    std::optional<t::XInput> input_;
    std::optional<t::SiteServer> site_;
    std::optional<t::TestProgramFolder> folder_;
    std::optional<t::SoundServer> sound_;
    int inherited_[2] = {-1, -1};
    std::string inherited_pipe_;
    std::optional<t::BackgroundProgram> program_;
    unsigned long window_ = 0;
    fs::path log_;
    std::vector<Process> started_;
};

TEST_F(SignalledProgram, SigtermClosesItAsItsWindowDoesOnBothPaths) {
    for (const bool opengl : {false, true}) {
        const std::string road = opengl ? "OpenGL" : "software";
        const fs::path run = run_folder(road);
        // The history of an earlier version, made with the rights it gave: 0755 and 0644.
        {
            auto db = brisquelle::open_library(run / "roaming" / "Brisquelle" / "library.sqlite");
            ASSERT_TRUE(db) << db.error().message;
            ASSERT_TRUE(brisquelle::record_history_view(
                *db, brisquelle::VideoEntry{.id = kVideoId, .title = "Jazz du dimanche", .channel = "Chaîne Jazz 0"}));
        }
        fs::permissions(run / "roaming" / "Brisquelle", fs::perms(0755), fs::perm_options::replace);
        start_working(run, opengl, true);
        if (HasFatalFailure()) return;
        expect_no_child_holds_the_descriptor(road);

        EXPECT_EQ(end_with(SIGTERM), std::optional<int>(0)) << road;
        const std::vector<std::string> lines = trace();
        const std::size_t signalled = line_with(lines, "] ui.signal-close signal=15");
        const std::size_t closed = line_with(lines, "] ui.window-close");
        const std::size_t loop_end = line_with(lines, "] ui.event-loop.end");
        EXPECT_NE(signalled, std::string::npos) << road << ": the signal was not seen";
        EXPECT_LT(signalled, closed) << road;
        EXPECT_LT(closed, loop_end) << road;
        const std::string position = t::query_text(
            run / "roaming" / "Brisquelle" / "library.sqlite",
            std::string("SELECT position FROM playback_progress WHERE video_id='") + kVideoId + "'");
        // The playing position, not the 0 of a player already gone.
        EXPECT_GT(position.empty() ? 0.0 : std::stod(position), 0.0) << road << ": no position stored";
        expect_all_ended(road);
        struct stat folder {};
        ASSERT_EQ(::stat((run / "roaming" / "Brisquelle").c_str(), &folder), 0);
        EXPECT_EQ(fmt::format("{:o}", folder.st_mode & 0777), "700")
            << road << ": the earlier version's folder stays open";
        program_.reset();
        started_.clear();
    }
}

TEST_F(SignalledProgram, AfterSigkillNothingItStartedIsLeft) {
    const fs::path run = run_folder("killed");
    // An update check first (state.json, update.lock), then the window (the library), on data folders it creates.
    fs::create_directories(run / "home");
    const t::CommandResult checked =
        t::run_command({folder_->executable().string(), "--check-engine-update"}, environment(run));
    ASSERT_EQ(checked.exit_code, 0) << checked.out << checked.err;
    start_working(run, false, false);
    if (HasFatalFailure()) return;
    expect_no_child_holds_the_descriptor("killed");

    EXPECT_EQ(end_with(SIGKILL), std::optional<int>(-1));
    expect_all_ended("killed");
    ASSERT_TRUE(fs::exists(run / "roaming" / "Brisquelle" / "library.sqlite"));
    ASSERT_TRUE(fs::exists(run / "roaming" / "Brisquelle" / "engines" / "yt-dlp" / "state.json"));
    EXPECT_EQ(not_private(run / "roaming"), std::vector<std::string>{});
    EXPECT_EQ(not_private(run / "local"), std::vector<std::string>{});
}

}  // namespace
