#pragma once
// What the long session samples of the program's process, from /proc: the resident set, its anonymous part and
// where that lives (the brk heap, or mappings of their own, where large allocations such as decoded pictures go),
// with the threads and descriptors beside them.

#include <optional>
#include <string>
#include <sys/types.h>

namespace brisquelle::long_session {

struct MemorySample {
    double minute = 0;         // since the program started
    std::string label;         // what the session had done when it was taken
    long resident_kib = 0;     // VmRSS
    long anonymous_kib = 0;    // Anonymous of smaps_rollup
    long heap_kib = 0;         // resident in [heap]
    // Resident in unnamed anonymous mappings of 128 KiB or more (malloc's threshold for a block of its own), which
    // hold large blocks such as decoded pictures, and also the threads' arenas and stacks; and how many there are.
    long mapped_anon_kib = 0;
    int mapped_anon_count = 0;
    int threads = 0;
    int descriptors = 0;
    double load = 0;           // the machine's load average over one minute
};

// Nullopt once the process is gone.
std::optional<MemorySample> sample_process(pid_t pid);

}  // namespace brisquelle::long_session
