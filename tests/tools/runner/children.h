#pragma once
// Scripted children for the runner tests, and checks that none of them outlives its run.

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tools/process/process_runner.h"

namespace runner_test {

// A run of /bin/sh -c script.
brisquelle::ProcessRun shell_run(const std::string& script, std::uint64_t time_limit_seconds = 20);

// The pids a script wrote, one per line, into a file.
std::vector<pid_t> read_pids(const std::filesystem::path& file);

// True once the process is gone or a zombie; waits up to `patience` for a kill already sent to land.
bool process_ended(pid_t pid, std::chrono::milliseconds patience = std::chrono::milliseconds(2000));

// Members of the process group that are still running (zombies excluded), after up to 2 s for kills to land.
std::vector<pid_t> live_group_members(pid_t group);

// Kills what a test deliberately let escape, so nothing is left behind whatever the assertions said.
void kill_leftovers(const std::vector<pid_t>& pids);

}  // namespace runner_test
