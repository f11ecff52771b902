#pragma once
// Running the yt-dlp engine in use. Every yt-dlp run of the program goes through here.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"
#include "tools/process/process_runner.h"

namespace brisquelle {

// Runs the selected engine with the given arguments and its temporary folder (not isolated).
[[nodiscard]] ProcessOutput run_engine(const std::vector<std::string>& arguments, std::uint64_t time_limit_seconds,
                                       const CancelFlag* cancel);

// The executable in use and the engine's temporary folder, copied under the selection's read lock, for a run
// that needs its own parameters (the isolated search).
struct EngineRunTarget {
    std::filesystem::path executable;
    std::filesystem::path temporary_folder;
};
[[nodiscard]] Result<EngineRunTarget> engine_run_target();

}  // namespace brisquelle
