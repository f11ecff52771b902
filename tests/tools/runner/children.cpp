/*
 * Uses Linux's /proc to tell processes that still run from those that have ended, and kills the
 * ones a test leaves behind. A script writes its pids to a file, read_pids loads them, and the
 * checks poll until the processes are gone or a deadline passes. A zombie counts as ended
 * throughout, since it runs no more code and only waits for its parent to collect it. No state is
 * kept between calls.
 */
#include "children.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

namespace runner_test {

namespace fs = std::filesystem;

brisquelle::ProcessRun shell_run(const std::string& script, std::uint64_t time_limit_seconds) {
    brisquelle::ProcessRun run;
    run.program = "/bin/sh";
    run.arguments = {"-c", script};
    run.time_limit_seconds = time_limit_seconds;
    return run;
}

std::vector<pid_t> read_pids(const fs::path& file) {
    std::vector<pid_t> pids;
    std::ifstream in(file);
    for (pid_t pid = 0; in >> pid;) pids.push_back(pid);
    return pids;
}

namespace {

// State letter and process group of /proc/<pid>/stat; false when the process is gone.
bool read_stat(pid_t pid, char& state, pid_t& group) {
    // Read with plain read(2): a process that ends between the open and the read fails it with ESRCH, which a
    // stream would throw.
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[1024];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got <= 0) return false;
    const std::string text(buffer, static_cast<std::size_t>(got));
    const auto close = text.rfind(')');
    if (close == std::string::npos) return false;
    // The name in the second field may itself hold spaces and parentheses, so parsing starts after
    // the last ')'. "12 (a) b) S 1 12" leaves "S 1 12": state S, parent 1, group 12.
    std::istringstream rest(text.substr(close + 2));
    pid_t parent = 0;
    rest >> state >> parent >> group;
    return static_cast<bool>(rest);
}

std::vector<pid_t> live_group_members_now(pid_t group) {
    std::vector<pid_t> members;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        char state = 0;
        pid_t member_group = 0;
        // A process that ended since the directory was listed fails read_stat and is left out.
        if (read_stat(pid, state, member_group) && member_group == group && state != 'Z' && state != 'X') {
            members.push_back(pid);
        }
    }
    return members;
}


}  // namespace

bool process_ended(pid_t pid, std::chrono::milliseconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (true) {
        char state = 0;
        pid_t group = 0;
        // Checked before the deadline, so a patience of 0 still gives one look.
        if (!read_stat(pid, state, group) || state == 'Z' || state == 'X') return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<pid_t> live_group_members(pid_t group) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (true) {
        auto members = live_group_members_now(group);
        if (members.empty() || std::chrono::steady_clock::now() >= until) return members;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void kill_leftovers(const std::vector<pid_t>& pids) {
    for (const pid_t pid : pids) {
        // kill takes 0 as the caller's own group and -1 as every process it may signal, hence pid
        // > 1.
        if (pid > 1 && !process_ended(pid, std::chrono::milliseconds(0))) ::kill(pid, SIGKILL);
    }
}

}  // namespace runner_test
