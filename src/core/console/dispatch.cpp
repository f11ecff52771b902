/*
 * Compares the first command-line word with a fixed table and runs the function paired with it. A
 * mode's status comes back as a value, while nullopt tells the caller that no mode was named. The
 * full-screen mode differs from a plain console report: it stores its arguments and then starts
 * the graphical application.
 */
#include <array>

#include <fmt/format.h>

#include "base/ids.h"
#include "base/trace.h"
#include "core/console/console_modes.h"
#include "core/console/fullscreen_diagnostic.h"
#include "core/startup.h"

namespace brisquelle {
namespace {

constexpr std::array<ConsoleMode, 11> kModes{{
    {"--diagnose-fullscreen", run_diagnose_fullscreen},
    {"--diagnose-thumbnail", run_diagnose_thumbnail},
    {"--diagnose-search", run_diagnose_search},
    {"--diagnose-hd-render", run_diagnose_hd_render},
    {"--compare-window", run_compare_window},
    {"--diagnose-engine", run_diagnose_engine},
    {"--check-engine-update", run_check_engine_update},
    {"--diagnose-channel", run_diagnose_channel},
    {"--diagnose-render", run_diagnose_render},
    {"--diagnose-player", run_diagnose_player},
    {"--clean-thumbnail-cache", run_clean_thumbnail_cache},
}};

}  // namespace

// kModes has static storage, so the returned span stays valid for the whole run.
std::span<const ConsoleMode> console_modes() { return kModes; }

std::optional<int> run_console_mode(const std::vector<std::string>& arguments) {
    return dispatch_console_mode(kModes, arguments);
}

std::optional<int> dispatch_console_mode(std::span<const ConsoleMode> modes, const std::vector<std::string>& arguments) {
    if (arguments.empty()) return std::nullopt;
    for (const auto& mode : modes) {
        if (mode.name != arguments.front()) continue;
        // The body receives a view into the caller's vector, not a copy; with the mode name alone,
        // the view is empty.
        return mode.body(ModeArgs(arguments).subspan(1));
    }
    return std::nullopt;
}

int fail_mode(std::string_view line) {
    write_stderr_line(fmt::format("{}\n", line));
    return 1;
}

int run_diagnose_fullscreen(ModeArgs args) {
    auto fail = [](std::string_view text) { return fail_mode(fmt::format("Diagnostic plein écran : {}", text)); };
    FullscreenArguments parsed = parse_fullscreen_arguments(args);
    // Checked before arming, so a bad id fails without starting the interface.
    if (!is_video_id(parsed.video_id)) return fail("Identifiant vidéo invalide");
    arm_fullscreen_diagnostic(std::move(parsed));
    // The dispatcher removed the mode name, so it is put back in front of the words for start_gui.
    std::vector<std::string> arguments{"--diagnose-fullscreen"};
    arguments.insert(arguments.end(), args.begin(), args.end());
    // Qt's messages still go to the trace: standard error keeps the one failure line.
    int copy_status = -1;
    Status run = start_gui(arguments, &copy_status);
    if (!run) return fail(run.error().message);
    // A copy_status still at -1 gives 0; a value of 0 or more becomes the exit status.
    return copy_status >= 0 ? copy_status : 0;
}

}  // namespace brisquelle
