#pragma once
// What a child is started with: the resolved program, its arguments and its environment.

#include <string>
#include <vector>

#include "platform/result.h"
#include "tools/process/process_runner.h"

namespace brisquelle::process {

struct LaunchPlan {
    std::vector<std::string> argv;         // argv[0] is the path handed to posix_spawn
    std::vector<std::string> environment;  // the program's environment with the child's changes
};

// Resolves "curl" and "gpgv" in the program folder, a bare name through the child's PATH, and builds the
// environment (PATH with the program folder first, TMPDIR/TEMP/TMP, PYTHONDONTWRITEBYTECODE) and curl's
// certificate arguments. The error is the run's message. Thread-safe.
[[nodiscard]] Result<LaunchPlan> plan_launch(const ProcessRun& run);

}  // namespace brisquelle::process
