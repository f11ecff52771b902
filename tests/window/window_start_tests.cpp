// The built program's graphical start under a private X server: window properties, the start error line,
// and the software re-launch after a failed OpenGL start.

#include <csignal>
#include <dirent.h>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "fixtures/fixtures.h"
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
    // The window stays open: the run is cut short once it has started.
    const auto run = testing::run_command({testing::built_program().string(), "--software"}, env, 6s);
    EXPECT_NE(run.err.find("] ui.font-warm-up.start locale=fr_FR.UTF-8 numeric=C\n"), std::string::npos)
        << run.err.substr(0, 4000);
    EXPECT_EQ(run.err.find("Fontconfig error"), std::string::npos) << run.err.substr(0, 4000);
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
        auto result = testing::run_command(argv, full_env, 6s);
        EXPECT_NE(result.err.find("\nBrisquelle : "), std::string::npos) << result.err;
        EXPECT_TRUE(processes_with(marker).empty());
    }
}

}  // namespace
}  // namespace brisquelle
