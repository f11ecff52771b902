// The built program's graphical start under a private X server: window properties, the first window's size on
// screens of several sizes and densities under a window manager, the start error line, and the software
// re-launch after a failed OpenGL start.

#include <csignal>
#include <dirent.h>
#include <sstream>
#include <thread>

#include <QImage>

#include <gtest/gtest.h>

#include "fixtures/fixtures.h"
#include "fixtures/gui/gui_session.h"
#include "fixtures/gui/x_input.h"
#include "platform/process.h"

namespace brisquelle {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<std::string> split_nul(const std::string& bytes) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : bytes) {
        if (c == '\0') {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return parts;
}

// Processes whose environment holds `marker`: the copies a test's program started.
std::vector<int> processes_with(const std::string& marker) {
    std::vector<int> pids;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ec;
        if (!fs::exists(entry.path() / "environ", ec)) continue;
        try {
            for (const std::string& var : split_nul(testing::read_file(entry.path() / "environ"))) {
                if (var == marker) pids.push_back(std::stoi(name));
            }
        } catch (...) {
        }
    }
    return pids;
}

// The parent of a process, from /proc/PID/stat (the field after the command's closing parenthesis).
int parent_of(int pid) {
    try {
        const std::string stat = testing::read_file("/proc/" + std::to_string(pid) + "/stat");
        std::istringstream rest(stat.substr(stat.rfind(')') + 1));
        std::string state;
        int parent = 0;
        rest >> state >> parent;
        return parent;
    } catch (...) {
        return 0;
    }
}

// Those of processes_with(marker) that a marked process did not fork: the programs, not the child guards each
// forks at its start.
std::vector<int> programs_with(const std::string& marker) {
    const std::vector<int> marked = processes_with(marker);
    std::vector<int> programs;
    for (const int pid : marked) {
        if (std::find(marked.begin(), marked.end(), parent_of(pid)) == marked.end()) programs.push_back(pid);
    }
    return programs;
}

// The standard error and output of the program run with `env` until they hold `text` (at most a minute, a bound
// against a hang only), then ended as a process group: for runs that stay open, a window or an error box.
std::string output_once_it_holds(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                 const std::string& text) {
    const testing::TempDir folder;
    const fs::path log = folder / "output.txt";
    {
        testing::BackgroundProgram program(argv, env, log);
        testing::wait_until([&] { return testing::read_file(log).find(text) != std::string::npos; }, 60s);
    }
    return testing::read_file(log);
}

std::string window_tree(const std::string& display) {
    return testing::run_command({"xwininfo", "-root", "-tree"}, {"DISPLAY=" + display}, 10s).out;
}

TEST(GraphicalStart, NoDisplayIsAStartErrorWithStatusOne) {
    auto result = testing::run_command({testing::built_program().string()},
                                       {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, 30s);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "Brisquelle : Aucun affichage disponible : DISPLAY et WAYLAND_DISPLAY ne sont pas définis.\n");
}

TEST(GraphicalStart, MainWindowTitleSizesAndSoftwareRenderer) {
    testing::Xvfb x;
    auto child = spawn_process({.argv = {testing::built_program().string(), "--software"},
                                .environment = environment_with({"DISPLAY=" + x.display()})});
    ASSERT_TRUE(child);
    std::string tree;
    for (int i = 0; i < 100 && tree.find("\"Brisquelle\"") == std::string::npos; ++i) {
        std::this_thread::sleep_for(100ms);
        tree = window_tree(x.display());
    }
    ASSERT_NE(tree.find("\"Brisquelle\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("1320x780"), std::string::npos) << tree;
    auto hints = testing::run_command({"xprop", "-display", x.display(), "-name", "Brisquelle", "WM_NORMAL_HINTS"}, {}, 10s);
    EXPECT_NE(hints.out.find("program specified minimum size: 640 by 520"), std::string::npos) << hints.out;
    child->kill();
}

// The first window under a window manager, on both renderers: 1320 × 780 (logical pixels) where the screen holds
// it with its frame, else as large as fits, frame included, and never below 640 × 520; on the screen either way
// (but for a screen lower than the minimum). At scale 2 on 2560 × 1440 the header's settings button is drawn at
// the window's top right.
TEST(GraphicalStart, FirstWindowFitsTheScreen) {
    struct Case {
        const char* screen;
        int width, height;
        int scale;
        bool fits;  // 1320 × 780 and its frame fit
    };
    const Case cases[] = {
        {"1920x1080x24", 1920, 1080, 1, true},
        {"2560x1440x24", 2560, 1440, 2, false},
        {"1366x768x24", 1366, 768, 1, false},
        {"800x600x24", 800, 600, 1, false},
        {"1024x480x24", 1024, 480, 1, false},
    };
    for (const bool software : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.screen) + (software ? ", software" : ", OpenGL"));
            testing::Xvfb x(c.screen);
            x.start_window_manager();
            testing::XInput input(x.display());
            ASSERT_TRUE(input.ok()) << input.error();
            const testing::TempDir home;
            std::vector<std::string> env = {"DISPLAY=" + x.display(),
                                            "HOME=" + home.path().string(),
                                            "APPDATA=" + (home / "roaming").string(),
                                            "LOCALAPPDATA=" + (home / "local").string(),
                                            "XDG_RUNTIME_DIR=" + home.path().string(),
                                            "QT_SCALE_FACTOR=" + std::to_string(c.scale),
                                            "QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "WAYLAND_DISPLAY"};
            for (std::string& entry : testing::locale_environment("fr_FR.UTF-8")) env.push_back(std::move(entry));
            std::vector<std::string> argv = {testing::built_program().string()};
            if (software) argv.push_back("--software");
            testing::BackgroundProgram program(argv, env, home / "log.txt");
            // The window, once drawn and as the window manager left it after its frame was known.
            unsigned long window = 0;
            std::optional<testing::XInput::Rect> client, frame;
            auto settled = std::chrono::steady_clock::now();
            const auto deadline = settled + 30s;
            while (std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(100ms);
                const auto windows = input.windows_of_process(program.pid());
                if (windows.empty()) continue;
                const auto now_client = input.screen_rect(windows.front());
                const auto now_frame = input.frame_rect(windows.front());
                if (!now_client || !now_frame) continue;
                const bool same = client && frame && now_client->width == client->width &&
                                  now_client->height == client->height && now_client->x == client->x &&
                                  now_client->y == client->y && now_frame->x == frame->x && now_frame->y == frame->y;
                if (!same) settled = std::chrono::steady_clock::now();
                window = windows.front();
                client = now_client;
                frame = now_frame;
                if (same && std::chrono::steady_clock::now() - settled > 1500ms) break;
            }
            ASSERT_TRUE(client && frame) << "no window";
            const int s = c.scale;
            // What the frame adds around the client.
            const int frame_width = frame->width - client->width, frame_height = frame->height - client->height;
            if (c.fits) {
                EXPECT_EQ(client->width, 1320 * s);
                EXPECT_EQ(client->height, 780 * s);
            } else {
                // As large as fits with its frame (the scale rounds the frame to whole logical pixels), never
                // below the minimum.
                const int fitting_width = std::max(std::min(1320 * s, c.width - frame_width), 640 * s);
                const int fitting_height = std::max(std::min(780 * s, c.height - frame_height), 520 * s);
                EXPECT_NEAR(client->width, fitting_width, s) << client->width << "×" << client->height;
                EXPECT_NEAR(client->height, fitting_height, s) << client->width << "×" << client->height;
                EXPECT_GE(client->width, 640 * s);
                EXPECT_GE(client->height, 520 * s);
            }
            // The title bar on screen; all of the window where the screen is high enough.
            EXPECT_GE(frame->x, 0);
            EXPECT_LE(frame->x + frame->width, c.width);
            EXPECT_GE(frame->y, 0);
            if (c.height >= 520 * s + frame_height) {
                EXPECT_LE(frame->y + frame->height, c.height) << frame->y << " + " << frame->height;
            }
            if (c.scale == 2) {
                const testing::TempDir shots;
                // The gear (light on the dark header) inside the settings button's 40 × 40 at (width − 52, 8),
                // once the window has drawn its first frame: on a busy machine that can come after its geometry
                // settled.
                const auto gear_pixels = [&](const QImage& picture) {
                    int light = 0;
                    for (int y = 8 * s; y < 48 * s; ++y)
                        for (int xx = picture.width() - 52 * s; xx < picture.width() - 12 * s; ++xx)
                            light += qGray(picture.pixel(xx, y)) > 180;
                    return light;
                };
                QImage shot;
                const auto drawn_by = std::chrono::steady_clock::now() + 20s;
                do {
                    shot = testing::screenshot(x, window, shots);
                    if (!shot.isNull() && gear_pixels(shot) > 40 * s * s) break;
                    std::this_thread::sleep_for(200ms);
                } while (std::chrono::steady_clock::now() < drawn_by);
                ASSERT_FALSE(shot.isNull());
                EXPECT_TRUE(testing::keep_screenshot(
                    shot, QString::fromLatin1(software ? "first_window_scale2_software" : "first_window_scale2_opengl")));
                EXPECT_GT(gear_pixels(shot), 40 * s * s) << "no settings button drawn";
                EXPECT_EQ(shot.width(), client->width);
            }
        }
    }
}

// Qt's scene-graph report (QSG_INFO) names the backend it loaded: the user's renderer names reach Qt in its own
// terms, without Qt's warning about a backend it does not know.
TEST(GraphicalStart, UsersRendererNameGoesThroughTheTable) {
    testing::Xvfb x;
    struct Case {
        const char* backend;
        std::vector<std::string> present, absent;
    };
    const std::string unknown = "Could not create scene graph context";
    const std::string rhi = "Using QRhi with backend OpenGL";
    const Case cases[] = {
        {"QT_QUICK_BACKEND=sw", {"Loading backend software"}, {unknown, rhi}},
        {"QT_QUICK_BACKEND=software", {"Loading backend software"}, {unknown, rhi}},
        {"QT_QUICK_BACKEND=gl", {rhi, "(Core Profile)"}, {unknown, "Renderer « gl »"}},
        {"QT_QUICK_BACKEND=vulkan",
         {"Renderer « vulkan » inconnu : le renderer OpenGL est utilisé à sa place.\n", rhi},
         {unknown}},
    };
    for (const Case& c : cases) {
        // The window stays open: the run is cut short once it has drawn.
        auto run = testing::run_command(
            {testing::built_program().string()},
            {"DISPLAY=" + x.display(), "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "QSG_INFO=1", c.backend}, 6s);
        for (const std::string& text : c.present) {
            EXPECT_NE(run.err.find(text), std::string::npos) << c.backend << "\n" << run.err;
        }
        for (const std::string& text : c.absent) {
            EXPECT_EQ(run.err.find(text), std::string::npos) << c.backend << "\n" << run.err;
        }
    }
}

// A display without OpenGL, and a driver whose contexts are older than Qt Quick's OpenGL path can draw with: the
// first process traces why, starts a software copy with the same arguments and ends without drawing a frame.
TEST(GraphicalStart, FailedOpenGlRelaunchesInSoftwareWithTheSameArguments) {
    testing::Xvfb x;
    const std::vector<std::vector<std::string>> displays = {
        {"QT_XCB_GL_INTEGRATION=none"},
        {"MESA_GL_VERSION_OVERRIDE=1.4", "MESA_GLSL_VERSION_OVERRIDE=110"},
    };
    int n = 0;
    for (const auto& display : displays) {
        SCOPED_TRACE(display.front());
        const std::string marker = "BRISQUELLE_TEST_MARK=" + std::to_string(::getpid()) + "-relaunch-" + std::to_string(n++);
        testing::TempDir logs;
        const fs::path log = logs.path() / "output.txt";
        std::vector<std::string> env = {"DISPLAY=" + x.display(), "QT_QPA_PLATFORM", "WAYLAND_DISPLAY",
                                        "QT_QUICK_BACKEND", "BRISQUELLE_GPU_FALLBACK", "BRISQUELLE_PLAYER_TRACE=1",
                                        marker};
        env.insert(env.end(), display.begin(), display.end());
        // The copy runs on in the first process's group, which ends with the object.
        testing::BackgroundProgram first({testing::built_program().string(), "--x", "un argument"}, env, log);
        for (int i = 0; i < 600 && first.running(); ++i) std::this_thread::sleep_for(100ms);
        ASSERT_FALSE(first.running()) << testing::read_file(log);
        EXPECT_EQ(first.exit_code(), 0);
        std::vector<int> copies;
        for (int i = 0; i < 50 && copies.empty(); ++i) {
            copies = programs_with(marker);
            if (copies.empty()) std::this_thread::sleep_for(100ms);
        }
        ASSERT_EQ(copies.size(), 1u);
        const fs::path proc = "/proc/" + std::to_string(copies[0]);
        const auto argv = split_nul(testing::read_file(proc / "cmdline"));
        const auto copy_env = split_nul(testing::read_file(proc / "environ"));
        ::kill(copies[0], SIGKILL);
        ASSERT_EQ(argv.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(argv.begin() + 1, argv.end()),
                  (std::vector<std::string>{"--x", "un argument", "--software"}));
        EXPECT_NE(std::find(copy_env.begin(), copy_env.end(), "QT_QUICK_BACKEND=software"), copy_env.end());
        EXPECT_NE(std::find(copy_env.begin(), copy_env.end(), "BRISQUELLE_GPU_FALLBACK=1"), copy_env.end());
        const std::string output = testing::read_file(log);
        EXPECT_NE(output.find("] ui.renderer.gpu-unavailable fallback=software error=OpenGL renderer : "),
                  std::string::npos)
            << output;
        EXPECT_EQ(output.find("shader"), std::string::npos) << output.substr(0, 4000);
    }
}

// The locale is settled (the user's, with numbers back in "C" for libmpv) before the program's first thread
// starts: fontconfig, which that thread starts, reads numbers in it, and setlocale must not run beside it.
TEST(GraphicalStart, TheFirstThreadStartsInTheSettledLocale) {
    testing::Xvfb x;
    std::vector<std::string> env = {"DISPLAY=" + x.display(), "QT_QPA_PLATFORM", "WAYLAND_DISPLAY",
                                    "BRISQUELLE_PLAYER_TRACE=1"};
    for (std::string& entry : testing::locale_environment("fr_FR.UTF-8")) env.push_back(std::move(entry));
    // The window stays open: the run is cut short once its first tick has ended, fontconfig read long before.
    const std::string err = output_once_it_holds({testing::built_program().string(), "--software"}, env,
                                                 "] ui.tick.end");
    EXPECT_NE(err.find("] ui.font-warm-up.start locale=fr_FR.UTF-8 numeric=C\n"), std::string::npos)
        << err.substr(0, 4000);
    EXPECT_EQ(err.find("Fontconfig error"), std::string::npos) << err.substr(0, 4000);
}

TEST(GraphicalStart, NoRelaunchWhenTheChainAlreadyFellBackOrTheUserChose) {
    testing::Xvfb x;
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{}, {"BRISQUELLE_GPU_FALLBACK="}},
        {{}, {"BRISQUELLE_GPU_FALLBACK=0"}},
        {{}, {"QT_QUICK_BACKEND="}},
    };
    int n = 0;
    for (const auto& [args, env] : cases) {
        const std::string marker = "BRISQUELLE_TEST_MARK=" + std::to_string(::getpid()) + "-none-" + std::to_string(n++);
        std::vector<std::string> argv = {testing::built_program().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> full_env = {"DISPLAY=" + x.display(), "QT_XCB_GL_INTEGRATION=none", "QT_QUICK_BACKEND", marker};
        full_env.insert(full_env.end(), env.begin(), env.end());
        // The start error box waits for the user: the run is cut short once it shows.
        const std::string err = output_once_it_holds(argv, full_env, "\nBrisquelle : ");
        EXPECT_NE(err.find("\nBrisquelle : "), std::string::npos) << err;
        EXPECT_TRUE(processes_with(marker).empty());
    }
}

}  // namespace
}  // namespace brisquelle
