#pragma once
// Child processes: argv as a vector (no shell), standard input from /dev/null, optional pipes for standard output
// and error, no other descriptor of this program, optionally leading a process group of their own, which the
// child guard (child_guard.h) kills when the program ends.

#include <optional>
#include <string>
#include <string_view>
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
    // The child leads a new group, so it can be killed with its descendants; the group is the child guard's while
    // its leader is unreaped.
    bool own_process_group = true;
};

// Owns one child. Releasing it kills the child's group (or the child) and reaps it, unless it was reaped or
// detached. An empty handle (default-constructed, moved from or detached) refuses every operation.
// Used by one thread at a time.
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

    // SIGKILL to the child's group (or the child alone when it has none). The group is signalled only while
    // its leader is unreaped, since only then its id cannot belong to anyone else. Safe to repeat.
    void kill();
    // Waits for the child to end and reaps it; the raw waitpid status. Once reaped, the same status again.
    Result<int> wait();
    // Non-blocking check: the raw status once the child has ended, else nullopt. The child is not reaped (it
    // stays a zombie until wait()), so its group can still be killed with kill().
    Result<std::optional<int>> try_wait();
    // Forgets the child without killing it (it runs on after this program, the guard forgets it too); the handle
    // becomes empty.
    void detach();

private:
    friend Result<ChildProcess> spawn_process(const SpawnOptions& options);
    void release();
    pid_t pid_ = -1;
    bool group_ = false;
    bool guarded_ = false;  // registered with the child guard
    std::optional<int> reaped_status_;
    UniqueFd stdout_;
    UniqueFd stderr_;
};

[[nodiscard]] Result<ChildProcess> spawn_process(const SpawnOptions& options);

// The program's environment with the given "NAME=value" entries set (replacing those of the same name).
std::vector<std::string> environment_with(const std::vector<std::string>& overrides);

// Exit status of a raw wait status: the code when the child exited, else nullopt (killed by a signal).
std::optional<int> exit_code_of(int wait_status);
// The same of a wait that may have failed: a failed wait has no exit code.
std::optional<int> exit_code_of(const Result<int>& wait_status);

// The first executable regular file of that name in the absolute folders of `search_path` (a colon-separated
// list). Empty and relative entries are skipped, so a bare name never finds a file of the current folder; a
// name holding "/" is not searched.
std::optional<std::string> find_program_in(std::string_view name, std::string_view search_path);
// find_program_in over this program's $PATH.
std::optional<std::string> find_program_on_path(std::string_view name);

}  // namespace brisquelle
