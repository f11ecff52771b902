/*
 * Takes one reading of a Linux process by parsing its text files under /proc. The resident figure
 * from status decides whether there is a reading at all; the later files refine it, and a field
 * they do not supply keeps its zero. The files are read one after another while the process runs,
 * so their figures need not add up exactly.
 */
#include "process_memory.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace brisquelle::long_session {
namespace {

namespace fs = std::filesystem;

// The number of kB after `key` in a "Key:   123 kB" line, or nullopt.
std::optional<long> kib_field(const std::string& line, const std::string& key) {
    if (line.rfind(key, 0) != 0) return std::nullopt;
    // stol skips the blanks and stops at the unit, so "   123 kB" gives 123; a plain count such as
    // Threads parses the same way.
    return std::stol(line.substr(key.size()));
}

}  // namespace

std::optional<MemorySample> sample_process(pid_t pid) {
    const fs::path proc = fs::path("/proc") / std::to_string(pid);
    MemorySample sample;
    bool found = false;
    {
        std::ifstream status(proc / "status");
        for (std::string line; std::getline(status, line);) {
            if (auto kib = kib_field(line, "VmRSS:")) sample.resident_kib = *kib, found = true;
            if (auto count = kib_field(line, "Threads:")) sample.threads = static_cast<int>(*count);
        }
    }
    // A process that has exited but is not yet reaped still has a status file, without VmRSS, and
    // counts as gone too.
    if (!found) return std::nullopt;
    {
        std::ifstream rollup(proc / "smaps_rollup");
        for (std::string line; std::getline(rollup, line);) {
            if (auto kib = kib_field(line, "Anonymous:")) sample.anonymous_kib = *kib;
        }
    }
    {
        // A mapping's header line is "start-end perms offset dev inode [name]"; its "Rss:" line follows.
        std::ifstream smaps(proc / "smaps");
        long size_kib = 0;
        std::string name;
        bool anonymous = false;
        for (std::string line; std::getline(smaps, line);) {
            const auto dash = line.find('-');
            const auto space = line.find(' ');
            // Only hex digits may precede the dash, which tells "7f00-7f10 rw-p" from a field line
            // such as "Rss:".
            if (dash != std::string::npos && space != std::string::npos && dash < space &&
                line.find_first_not_of("0123456789abcdef") == dash) {
                const unsigned long start = std::stoul(line.substr(0, dash), nullptr, 16);
                const unsigned long end = std::stoul(line.substr(dash + 1, space - dash - 1), nullptr, 16);
                // For example, 00400000-00420000 spans 0x20000 bytes, or 128 KiB, which just meets
                // the threshold below.
                size_kib = static_cast<long>((end - start) / 1024);
                std::istringstream fields(line);
                std::string range, perms, offset, device, inode;
                fields >> range >> perms >> offset >> device >> inode;
                name.clear();  // getline leaves it as it was when the line has no name
                std::getline(fields >> std::ws, name);
                anonymous = inode == "0" && name.empty();
                continue;
            }
            const auto rss = kib_field(line, "Rss:");
            if (!rss) continue;
            if (name == "[heap]") sample.heap_kib += *rss;
            // The threshold applies to the mapping's size, but the sum takes its resident part.
            if (anonymous && size_kib >= 128) {
                sample.mapped_anon_kib += *rss;
                ++sample.mapped_anon_count;
            }
        }
    }
    std::error_code failure;
    // The error code replaces exceptions: if the folder cannot be read, the loop ends and the
    // count stays where it was.
    for (auto it = fs::directory_iterator(proc / "fd", failure); !failure && it != fs::directory_iterator();
         it.increment(failure)) {
        ++sample.descriptors;
    }
    std::ifstream("/proc/loadavg") >> sample.load;
    return sample;
}

}  // namespace brisquelle::long_session
