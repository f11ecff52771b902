#pragma once
// A short child run with bounds, for the few probes below the runner (getconf, findmnt): both pipes are read
// together so neither can fill up, each up to a cap, and the whole run ends by a deadline.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/result.h"

namespace brisquelle {

struct CapturedRun {
    std::vector<std::string> argv;  // argv[0]: a path, or a bare name searched in $PATH
    std::size_t output_cap = 65'536;  // per pipe; one byte more fails the run
    std::chrono::milliseconds time_limit{10'000};
};

struct CapturedOutput {
    int wait_status = 0;  // raw, see exit_code_of
    std::string standard_output;
    std::string standard_error;
};

// Runs the child in a group of its own and reaps it; the group is killed at the end, so nothing it started
// outlives the call. Errors: the program not found or not startable, an output past its cap
// ("Réponse trop volumineuse"), a read error, or "Délai dépassé" at the deadline. Any thread.
[[nodiscard]] Result<CapturedOutput> run_captured(const CapturedRun& run);

}  // namespace brisquelle
