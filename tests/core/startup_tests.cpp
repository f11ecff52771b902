/*
 * Checks two choices made at startup: the software render mode read from an environment variable,
 * and the console mode picked by the first argument. The first test sets or clears the variable,
 * then compares both the parsed mode and the exact stderr text. The dispatch tests use a small
 * table whose functions write to globals, so a test can see which function ran and what it
 * received. The last ones check the real table's names and one early refusal.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/console/console_modes.h"
#include "core/startup.h"

namespace {

using brisquelle::ModeArgs;
using brisquelle::SoftwareRenderMode;
using Kind = SoftwareRenderMode::Kind;

TEST(SoftwareRenderModeSetting, ValuesAndWarning) {
    const std::string warning = "BRISQUELLE_SW_RENDER : choisir 540, 720, 1080 ou adaptive\n";
    // The default mode is expected for unset, for 540 and for refused values alike, so only the
    // warning tells 960 from 540. The last value holds the byte 0xFF, which can't occur in UTF-8:
    // it gives the default with no warning.
    const std::vector<std::tuple<const char*, SoftwareRenderMode, bool>> cases = {
        {nullptr, {}, false},
        {"540", {}, false},
        {"720", {Kind::Ceiling, 720}, false},
        {"1080", {Kind::Ceiling, 1080}, false},
        {"adaptive", {Kind::Adaptive, 0}, false},
        {" 720", {}, true},
        {"ADAPTIVE", {}, true},
        {"", {}, true},
        {"960", {}, true},
        {"72\xff", {}, false},
    };
    for (const auto& [value, mode, warns] : cases) {
        // Null stands for an unset variable, which is silent; the empty string is a set value and
        // warns.
        if (value) {
            setenv("BRISQUELLE_SW_RENDER", value, 1);
        } else {
            unsetenv("BRISQUELLE_SW_RENDER");
        }
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(brisquelle::read_software_render_mode(), mode) << (value ? value : "(unset)");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), warns ? warning : "") << (value ? value : "(unset)");
    }
    // The environment belongs to the whole process, so a leftover value would reach later tests.
    unsetenv("BRISQUELLE_SW_RENDER");
}

// A table of modes that record what they were given.
std::vector<std::string> seen_args;
std::string seen_mode;
int record_first(ModeArgs args) {
    seen_mode = "first";
    seen_args.assign(args.begin(), args.end());
    // Differs from the other function's 0, so the returned status also identifies the function.
    return 7;
}
int record_second(ModeArgs args) {
    seen_mode = "second";
    seen_args.assign(args.begin(), args.end());
    return 0;
}
constexpr brisquelle::ConsoleMode kTestModes[] = {{"--first", record_first}, {"--second", record_second}};

TEST(Dispatch, FirstArgumentWholeAndCaseSensitive) {
    const std::vector<std::pair<std::vector<std::string>, std::optional<int>>> cases = {
        {{}, std::nullopt},
        {{"--first"}, 7},
        {{"--second", "a b", "--first"}, 0},
        {{"--First"}, std::nullopt},
        {{"--first2"}, std::nullopt},
        {{"--firs"}, std::nullopt},
        {{"--software", "--first"}, std::nullopt},
    };
    for (const auto& [arguments, status] : cases) {
        // Cleared each round; otherwise a name left by an earlier match would fail the check that
        // nothing ran.
        seen_mode.clear();
        EXPECT_EQ(brisquelle::dispatch_console_mode(kTestModes, arguments), status)
            << (arguments.empty() ? "(none)" : arguments.front());
        if (!status) {
            EXPECT_EQ(seen_mode, "");
        }
    }
    // The loop's last case matches nothing, so a matching call is repeated here. The mode's own
    // name is dropped and "--first" arrives as plain data.
    brisquelle::dispatch_console_mode(kTestModes, {"--second", "a b", "--first"});
    EXPECT_EQ(seen_mode, "second");
    EXPECT_EQ(seen_args, (std::vector<std::string>{"a b", "--first"}));
}

TEST(Dispatch, ElevenModesInOrder) {
    std::vector<std::string> names;
    for (const auto& mode : brisquelle::console_modes()) names.emplace_back(mode.name);
    EXPECT_EQ(names, (std::vector<std::string>{"--diagnose-fullscreen", "--diagnose-thumbnail", "--diagnose-search",
                                               "--diagnose-hd-render", "--compare-window", "--diagnose-engine",
                                               "--check-engine-update", "--diagnose-channel", "--diagnose-render",
                                               "--diagnose-player", "--clean-thumbnail-cache"}));
}

// The fullscreen mode checks its video id before it starts the window.
TEST(Dispatch, TheFullscreenModeRefusesABadVideoIdWithoutAWindow) {
    // Ten characters, twelve characters, then none.
    for (const char* id : {"aqz-KE-bpK", "aqz-KE-bpKQ?", ""}) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(brisquelle::run_console_mode({"--diagnose-fullscreen", id, "5"}), 1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Diagnostic plein écran : Identifiant vidéo invalide\n");
    }
}

}  // namespace
