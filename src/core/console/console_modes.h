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

// The mode named by the first argument, run; nullopt when the first argument names no console mode
// ("--diagnose-fullscreen" included: it is a graphical start).
std::optional<int> run_console_mode(const std::vector<std::string>& arguments);

// Whether `word` is one of the eleven mode names, compared whole and case-sensitive.
bool is_console_mode(std::string_view word);

// Ends a mode whose body this build does not have: one French line, status 1.
int mode_not_built(std::string_view mode);

// Writes one failure line on standard error and yields status 1.
int fail_mode(std::string_view line);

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
