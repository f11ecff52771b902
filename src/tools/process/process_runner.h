#pragma once
// The only way the program starts another program: limits, time-outs, cancel, and French messages.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace brisquelle {

// Shared between the thread that may cancel and the worker that runs; true abandons the work.
using CancelFlag = std::atomic<bool>;
using SharedCancel = std::shared_ptr<CancelFlag>;

// The child's standard output (at most 8 MiB) when it exited with status 0, else one French sentence; the
// error's code is the exit status of a child that ended by itself with another status, the system's error number
// of a child that could not be started, else 0.
using ProcessOutput = Result<std::string>;

struct ProcessRun {
    std::string program;  // "curl" and "gpgv" come from the program folder; else a full path or a name on PATH
    std::vector<std::string> arguments;
    std::uint64_t time_limit_seconds = 0;
    const CancelFlag* cancel = nullptr;                     // borrowed for the call
    std::optional<std::filesystem::path> temporary_folder;  // TMPDIR, TEMP and TMP of the child
    bool isolated = false;                                  // everything the child starts dies with it
};

// Blocks the calling worker thread until the child and its output are dealt with.
[[nodiscard]] ProcessOutput run_process(const ProcessRun& run);

// Read caps of the child's standard output and standard error: one byte more fails the run.
inline constexpr std::size_t kStdoutCap = 8'388'608;  // 8 MiB
inline constexpr std::size_t kStderrCap = 65'536;     // 64 KiB

// "--disable", "--cacert", the bundle, then the caller's arguments; a leading "--disable" of the caller is not
// doubled. (curl 7.88 has no "--ca-native".)
std::vector<std::string> curl_ca_args(const std::vector<std::string>& arguments, const std::filesystem::path& bundle);

// The French sentence for a child that ended by itself with a non-zero status, chosen from its standard error.
std::string child_failure_message(std::string_view program, std::string_view standard_error);

}  // namespace brisquelle
