// The built program's graphical start: the library it creates and the head of its first trace line.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/fixtures.h"

namespace {

namespace t = brisquelle::testing;
using namespace std::chrono_literals;

TEST(AppProgram, StartCreatesTheLibraryAndTracesFromTheMainThread) {
    t::Xvfb x;
    t::TempDir data;
    std::filesystem::create_directories(data / "runtime");
    std::filesystem::permissions(data / "runtime", std::filesystem::perms::owner_all);
    // The program runs until its window is closed; the harness ends it after a few seconds.
    const auto run = t::run_command({t::built_program().string()},
                                    {"DISPLAY=" + x.display(), "APPDATA=" + (data / "roaming").string(),
                                     "LOCALAPPDATA=" + (data / "local").string(),
                                     "XDG_RUNTIME_DIR=" + (data / "runtime").string(), "BRISQUELLE_PERF_TRACE=1",
                                     "QT_QPA_PLATFORM", "BRISQUELLE_VIDEO_OUTPUT"},
                                    6s);
    EXPECT_TRUE(run.timed_out) << run.err;
    const std::string first = run.err.substr(0, run.err.find('\n'));
    EXPECT_NE(first.find(" +0ms pid="), std::string::npos) << first;
    EXPECT_NE(first.find(" ThreadId(1) main] "), std::string::npos) << first;
    EXPECT_TRUE(std::filesystem::exists(data / "roaming" / "Brisquelle" / "library.sqlite"));
}

}  // namespace
