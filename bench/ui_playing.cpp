// Playing costs beside the player CLI, in the same run on the same private X server (with a window manager): the
// built program in a test program folder plays a 720p30 H.264 clip that the loopback site serves, found by a
// search typed into its window and opened by a click on the result, with the pointer then taken out of the window
// so that the controls are hidden; the CLI (Debian's mpv, `--no-config --ao=null`, and `--gpu-sw=yes`, without which it
// refuses llvmpipe) plays the same clip in a window
// of the program's size. Each is measured over 10 s of steady playback (3 s after it started): the CPU time of the
// whole process (every thread, from /proc) as a share of one core, and the X server's meanwhile. The program runs
// on its software path beside `--vo=x11`, and on its OpenGL path (llvmpipe here) beside `--vo=gpu`; each
// iteration runs the program, then the CLI, and the repetitions alternate the two paths, so a loaded spell of the
// machine falls on both sides alike. The medians are the figures, with the load average of the run.
// BENCH_BASELINE_PROGRAM names another build of the program (an earlier commit's), measured in each iteration
// between the built program and the CLI, for a before-and-after in the same run.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bench_flags.h"
#include "fixtures/fixtures.h"
#include "fixtures/gui/gui_session.h"
#include "fixtures/gui/x_input.h"

namespace {

namespace t = brisquelle::testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1320, kHeight = 780;  // the program's window
constexpr double kClipSeconds = 24;          // start, 3 s to settle and 10 s measured, with room to spare
constexpr auto kSettle = 3s;
constexpr auto kMeasured = 10s;
constexpr const char* kVideoId = "x1Fh-zm9tbR";  // the first entry of search_24.json

template <class Done>
bool wait_until(Done done, std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// User and system time of the whole process (every thread), in seconds; negative once it is gone.
double cpu_seconds(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto end_of_name = text.rfind(')');
    if (end_of_name == std::string::npos) return -1;
    std::istringstream fields(text.substr(end_of_name + 2));
    std::string field;
    long utime = 0;
    for (int i = 3; fields >> field; ++i) {  // field 3 is the state
        if (i == 14) utime = std::stol(field);
        if (i == 15) return double(utime + std::stol(field)) / double(::sysconf(_SC_CLK_TCK));
    }
    return -1;
}

// Lines of `log` that hold `needle`.
int lines_with(const fs::path& log, const std::string& needle) {
    std::ifstream file(log);
    int count = 0;
    for (std::string line; std::getline(file, line);) count += line.find(needle) != std::string::npos;
    return count;
}

struct Share {
    double program = -1;  // % of one core
    double x_server = -1;
    double frames_per_second = -1;  // lines of `frame_line` in `log` per second
};

// CPU shares of `pid` and of the X server over kMeasured from now, and the rate of frame lines in its log.
Share measure(int pid, int x_pid, const fs::path& log = {}, const std::string& frame_line = {}) {
    const int frames_before = frame_line.empty() ? 0 : lines_with(log, frame_line);
    const double before = cpu_seconds(pid), x_before = cpu_seconds(x_pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(kMeasured);
    const double after = cpu_seconds(pid), x_after = cpu_seconds(x_pid);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    if (before < 0 || after < before) return {};
    return {100 * (after - before) / wall, x_before < 0 ? -1 : 100 * (x_after - x_before) / wall,
            frame_line.empty() ? -1 : (lines_with(log, frame_line) - frames_before) / wall};
}

// Distinct colours of an area, quantised to 32 levels per channel, sampled every 4 pixels.
std::size_t distinct_colours(const QImage& shot, const QRect& area) {
    std::set<QRgb> colours;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); y += 4) {
        for (int x = area.left(); x <= area.right() && x < shot.width(); x += 4) {
            colours.insert(shot.pixel(x, y) & 0xE0E0E0);
        }
    }
    return colours.size();
}

struct Stage {
    t::Xvfb x;
    std::optional<t::XInput> input;
    t::TempDir media;
    fs::path clip = t::make_clip(media.path(), {.width = 1280, .height = 720, .fps = 30, .seconds = kClipSeconds});
    Stage() {
        x.start_window_manager();
        input.emplace(x.display());
    }
};

Stage& stage() {
    static Stage s;
    return s;
}

// The built program, on the path asked for, playing the clip from the loopback site; the pid once it plays with
// the controls hidden, or an error text.
struct ProgramRun {
    t::TempDir data, shots;
    std::string clip_path = fmt::format("/clip.mp4?expire={}", static_cast<std::int64_t>(std::time(nullptr)) + 3600);
    t::SiteServer server{{{.path = clip_path, .content_type = "video/mp4", .body = t::read_file(stage().clip)}},
                         std::chrono::seconds(300)};
    std::optional<t::TestProgramFolder> folder;
    std::optional<t::BackgroundProgram> program;
    unsigned long window = 0;

    std::string start(const fs::path& executable, bool opengl, bool cinema) {
        Stage& s = stage();
        auto results = nlohmann::json::parse(t::youtube_data("search_24.json"));
        results["entries"] = nlohmann::json::array({results["entries"][0]});
        results["playlist_count"] = 1;
        auto none = results;
        none["entries"] = nlohmann::json::array();
        none["playlist_count"] = 0;
        auto answer = nlohmann::json::parse(t::combined_extraction(
            fmt::format("https://127.0.0.1:{}{}", server.port(), clip_path), 1280, 720, kVideoId));
        answer["duration"] = kClipSeconds;
        t::ProgramFolderSetup setup;
        setup.site = &server;
        setup.stub_engine = true;
        setup.stub_rules = {{.when = "ytsearch24:jazz", .stdout_bytes = results.dump()},
                            {.when = "ytsearch16:", .stdout_bytes = none.dump()},
                            {.when = kVideoId, .stdout_bytes = answer.dump()}};
        folder.emplace(executable, setup);
        for (const char* dir : {"home", "runtime"}) fs::create_directories(data / dir);
        fs::permissions(data / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        std::vector<std::string> env = {"DISPLAY=" + s.x.display(), "HOME=" + (data / "home").string(),
                                        "APPDATA=" + (data / "roaming").string(),
                                        "LOCALAPPDATA=" + (data / "local").string(),
                                        "XDG_RUNTIME_DIR=" + (data / "runtime").string(), "QT_QPA_PLATFORM",
                                        "QT_QUICK_BACKEND", "WAYLAND_DISPLAY", "BRISQUELLE_VIDEO_OUTPUT",
                                        "BRISQUELLE_PLAYER_TRACE", "BRISQUELLE_CADENCE_TRACE",
                                        // One line per presented frame.
                                        "QT_LOGGING_RULES=qt.scenegraph.time.renderloop=true"};
        for (std::string& entry : t::locale_environment("fr_FR.UTF-8")) env.push_back(std::move(entry));
        for (std::string& entry : t::no_sound_environment(data.path())) env.push_back(std::move(entry));
        std::vector<std::string> argv = {folder->executable().string()};
        if (!opengl) argv.push_back("--software");
        program.emplace(argv, env, data / "program.log");

        t::XInput& in = *s.input;
        const auto shown = in.wait_for_window(program->pid(), kWidth, kHeight, 60s);
        if (!shown) return "the program showed no window";
        window = *shown;
        const auto rect = *in.screen_rect(window);
        const auto click_at = [&](int wx, int wy) {
            in.move_pointer(rect.x + wx, rect.y + wy);
            in.click();
        };
        if (!wait_until([&] { return distinct_colours(shot(), QRect(0, 0, kWidth, 52)) > 2; }, 30s)) {
            return "the window drew no header";
        }
        click_at(600, 28);  // the search field
        if (!wait_until([&] { return in.has_focus(window); }, 20s)) return "the window did not take the focus";
        std::this_thread::sleep_for(300ms);
        for (const char c : std::string("jazz")) in.key(std::string(1, c));
        in.key("Return");
        // The first row's title, drawn in bright text, tells the results are shown.
        if (!wait_until([&] {
                const QImage picture = shot();
                for (int y = 60; y < 110 && y < picture.height(); ++y) {
                    for (int x = 700; x < 1280 && x < picture.width(); ++x) {
                        if (qRed(picture.pixel(x, y)) > 200 && qGreen(picture.pixel(x, y)) > 200) return true;
                    }
                }
                return false;
            }, 30s)) {
            return "the search showed no result";
        }
        click_at(400, 150);  // the first row's thumbnail
        const fs::path library = data / "roaming" / "Brisquelle" / "library.sqlite";
        if (!wait_until([&] {
                return t::query_text(library, fmt::format("SELECT COUNT(*) FROM history WHERE id='{}'", kVideoId)) ==
                       "1";
            }, 60s)) {
            return "the click played nothing";
        }
        if (!wait_until([&] { return distinct_colours(shot(), QRect(40, 100, 800, 440)) >= 8; }, 30s)) {
            return "no picture in the watch box";
        }
        if (!cinema) {
            // Out of the window: the controls hide.
            in.move_pointer(kWidth + 200, kHeight + 200);
            return {};
        }
        // A double click on the picture: full screen; the controls hide once the pointer has rested for their
        // auto-hide interval, and the settling time comes after that.
        in.move_pointer(rect.x + 450, rect.y + 320);
        in.double_click();
        if (!wait_until([&] { return in.has_atom(window, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN"); }, 20s)) {
            return "the double click did not enter cinema mode";
        }
        if (!wait_until([&] { return in.cursor_visible() == std::optional<bool>(false); }, 20s)) {
            return "the controls did not hide in cinema mode";
        }
        return {};
    }
    QImage shot() { return t::screenshot(stage().x, window, shots); }
};

// The CLI on the same clip in a window of the program's size; its pid once its window shows.
struct CliRun {
    t::TempDir data;
    std::optional<t::BackgroundProgram> program;
    std::string start(const std::string& vo, bool full_screen) {
        Stage& s = stage();
        std::vector<std::string> env = {"DISPLAY=" + s.x.display(), "HOME=" + data.path().string(),
                                        "XDG_RUNTIME_DIR=" + data.path().string()};
        // The CLI refuses a software OpenGL renderer unless told to go on.
        program.emplace(std::vector<std::string>{"mpv", "--no-config", "--vo=" + vo, "--gpu-sw=yes", "--ao=null",
                                                 full_screen ? std::string("--fs")
                                                             : fmt::format("--geometry={}x{}", kWidth, kHeight),
                                                 s.clip.string()},
                        env, data / "mpv.log");
        if (!wait_until([&] { return !s.input->windows_of_process(program->pid()).empty(); }, 30s)) {
            return "the CLI showed no window";
        }
        s.input->move_pointer(kWidth + 200, kHeight + 200);
        return {};
    }
};

double load_average() {
    std::ifstream file("/proc/loadavg");
    double one = -1;
    file >> one;
    return one;
}

// The program at `executable` on the path asked for, measured from its settling time on.
std::string measure_program(const fs::path& executable, bool opengl, bool cinema, Share& share) {
    ProgramRun run;
    if (std::string failed = run.start(executable, opengl, cinema); !failed.empty()) return failed;
    std::this_thread::sleep_for(kSettle);
    share = measure(run.program->pid(), stage().x.server_pid(), run.data / "program.log",
                    "rendered ");  // "Frame rendered with …", "frame rendered in …"
    return run.program->running() ? std::string() : "the program ended while playing";
}

void beside_cli(benchmark::State& state, bool opengl, bool cinema, const std::string& vo) {
    const char* baseline_path = std::getenv("BENCH_BASELINE_PROGRAM");
    Share program, baseline, cli;
    for (auto _ : state) {
        if (const std::string failed = measure_program(t::built_program(), opengl, cinema, program); !failed.empty()) {
            return state.SkipWithError(failed.c_str());
        }
        if (baseline_path != nullptr) {
            if (const std::string failed = measure_program(baseline_path, opengl, cinema, baseline);
                !failed.empty()) {
                return state.SkipWithError(("baseline: " + failed).c_str());
            }
        }
        CliRun run;
        if (const std::string failed = run.start(vo, cinema); !failed.empty()) return state.SkipWithError(failed.c_str());
        std::this_thread::sleep_for(kSettle);
        cli = measure(run.program->pid(), stage().x.server_pid());
        if (!run.program->running()) return state.SkipWithError("the CLI ended while playing");
    }
    if (program.program < 0 || cli.program <= 0) return state.SkipWithError("no CPU time read");
    state.counters["program_cpu_pct"] = program.program;
    state.counters["cli_cpu_pct"] = cli.program;
    state.counters["ratio"] = program.program / cli.program;
    state.counters["program_x_cpu_pct"] = program.x_server;
    state.counters["program_fps"] = program.frames_per_second;
    state.counters["cli_x_cpu_pct"] = cli.x_server;
    if (baseline_path != nullptr && baseline.program > 0) {
        state.counters["baseline_cpu_pct"] = baseline.program;
        state.counters["baseline_ratio"] = baseline.program / cli.program;
        state.counters["baseline_fps"] = baseline.frames_per_second;
    }
    state.counters["load_1min"] = load_average();
}

void BM_WatchPageSoftwareBesideCliX11(benchmark::State& state) { beside_cli(state, false, false, "x11"); }
void BM_WatchPageOpenGlBesideCliGpu(benchmark::State& state) { beside_cli(state, true, false, "gpu"); }
void BM_CinemaSoftwareBesideCliX11(benchmark::State& state) { beside_cli(state, false, true, "x11"); }
void BM_CinemaOpenGlBesideCliGpu(benchmark::State& state) { beside_cli(state, true, true, "gpu"); }

BENCHMARK(BM_WatchPageSoftwareBesideCliX11)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_WatchPageOpenGlBesideCliGpu)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CinemaSoftwareBesideCliX11)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CinemaOpenGlBesideCliGpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    // Five runs of each, the two paths in random order; the medians are the figures. The command line's own flags
    // come after these and win.
    if (!brisquelle::bench::initialize_with(
            argc, argv, {"--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true"})) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
