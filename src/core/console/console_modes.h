#pragma once
// The console diagnostic modes that main dispatches to. Each takes the words after the mode name and returns the
// process's exit status, having written its report on standard output or its one failure line on standard error.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brisquelle {

using ModeArgs = std::span<const std::string>;

using ModeBody = int (*)(ModeArgs);

struct ConsoleMode {
    std::string_view name;
    ModeBody body;
};

// The eleven modes in the order in which the first argument is compared with them.
std::span<const ConsoleMode> console_modes();

// The mode of `modes` named by the first argument (whole, case-sensitive), run with the arguments after it;
// nullopt when none is named.
std::optional<int> dispatch_console_mode(std::span<const ConsoleMode> modes, const std::vector<std::string>& arguments);

// dispatch_console_mode over the program's own modes.
std::optional<int> run_console_mode(const std::vector<std::string>& arguments);

// Writes one failure line on standard error and yields status 1.
int fail_mode(std::string_view line);

int run_diagnose_fullscreen(ModeArgs args);
int run_diagnose_thumbnail(ModeArgs args);
int run_diagnose_search(ModeArgs args);
int run_diagnose_hd_render(ModeArgs args);
int run_compare_window(ModeArgs args);
int run_diagnose_engine(ModeArgs args);
int run_check_engine_update(ModeArgs args);
int run_diagnose_channel(ModeArgs args);
int run_diagnose_render(ModeArgs args);
int run_diagnose_player(ModeArgs args);
int run_clean_thumbnail_cache(ModeArgs args);

}  // namespace brisquelle
