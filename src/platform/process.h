#pragma once
// Child processes started with posix_spawn: argv as a vector (no shell), standard input from /dev/null,
// optional pipes for standard output and error, optionally leading a process group of their own.

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/files.h"
#include "platform/result.h"

namespace brisquelle {

struct SpawnOptions {
    std::vector<std::string> argv;  // argv[0] is the path of the program to run
    // Full environment as "NAME=value" entries; absent inherits the program's environment.
    std::optional<std::vector<std::string>> environment;
    bool capture_stdout = false;   // else inherited
    bool capture_stderr = false;   // else inherited
    bool own_process_group = true; // the child leads a new group, so it can be killed with its descendants
};

// Owns one child. Releasing it kills the child's group (or the child) and reaps it, unless it was waited for
// or detached.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    UniqueFd& stdout_pipe() { return stdout_; }
    UniqueFd& stderr_pipe() { return stderr_; }

    // SIGKILL to the child's group (or the child alone when it has none). Safe to repeat.
    void kill();
    // Waits for the child to end; the raw waitpid status.
    int wait();
    // Non-blocking check: the raw status once the child has ended.
    std::optional<int> try_wait();
    // Forgets the child without killing it (it runs on after this program).
    void detach();

private:
    friend Result<ChildProcess> spawn_process(const SpawnOptions& options);
    pid_t pid_ = -1;
    bool group_ = false;
    bool reaped_ = false;
    UniqueFd stdout_;
    UniqueFd stderr_;
};

[[nodiscard]] Result<ChildProcess> spawn_process(const SpawnOptions& options);

// The program's environment with the given "NAME=value" entries set (replacing those of the same name).
std::vector<std::string> environment_with(const std::vector<std::string>& overrides);

// Exit status of a raw wait status: the code when the child exited, else nullopt (killed by a signal).
std::optional<int> exit_code_of(int wait_status);

}  // namespace brisquelle

namespace brisquelle {
// The first executable file of that name in the folders of $PATH.
std::optional<std::string> find_program_on_path(const std::string& name);
}  // namespace brisquelle
