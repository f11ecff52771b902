#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/child_guard.h"

extern char** environ;

namespace brisquelle {
namespace {

Error empty_handle() { return Error{"Aucun processus", ECHILD}; }

std::vector<char*> c_strings(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const auto& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

Result<std::pair<UniqueFd, UniqueFd>> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return system_error(errno);
    return std::pair{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// The raw wait status that waitpid would have given for what waitid reported.
int wait_status_of(const siginfo_t& info) {
    switch (info.si_code) {
    case CLD_EXITED: return W_EXITCODE(info.si_status, 0);
    case CLD_DUMPED: return info.si_status | WCOREFLAG;
    default: return info.si_status;
    }
}

bool is_executable_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// What the child reads, prepared before the clone: the child shares this program's memory and may not allocate.
struct ChildStart {
    const char* path = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    int stdout_fd = -1;  // write ends to place on 1 and 2, or -1
    int stderr_fd = -1;
    bool own_group = false;
    int guard_fd = -1;                // the child guard's socket, or -1
    unsigned long open_limit = 1024;  // descriptors to close where close_range is missing
    int failure = 0;                  // errno of the step that failed, written by the child
};

// The kernel's own layout, for rt_sigaction without the C library.
struct KernelSigaction {
    void (*handler)(int) = SIG_DFL;
    unsigned long flags = 0;
    void (*restorer)() = nullptr;
    std::uint64_t mask = 0;
};
constexpr std::size_t kKernelSigsetSize = sizeof(std::uint64_t);
constexpr std::size_t kChildStackSize = 64 * 1024;

// The child side (start_child and its two helpers) is not instrumented: see start_child.
[[noreturn]] __attribute__((no_sanitize("address", "undefined"))) void child_fails(ChildStart& start) {
    start.failure = errno;
    ::syscall(SYS_exit_group, 127);
    __builtin_unreachable();
}

// Makes `from` the descriptor `to`, without close-on-exec.
__attribute__((no_sanitize("address", "undefined"))) bool place_fd(int from, int to) {
    if (from == to) return ::syscall(SYS_fcntl, to, F_SETFD, 0) == 0;
    return ::syscall(SYS_dup3, from, to, 0) == to;
}

// The child between the clone and its program. It runs on a stack of its own in this program's memory while the
// calling thread waits (CLONE_VFORK) and the other threads go on, so it only calls the kernel: no lock of the C
// library, no allocation, no sanitizer bookkeeping. Every signal is blocked on entry.
__attribute__((no_sanitize("address", "undefined"))) int start_child(void* raw) {
    ChildStart& start = *static_cast<ChildStart*>(raw);
    // The program's handlers are not the child's; SIGPIPE, which the program may ignore, is the default again.
    for (int signal_number = 1; signal_number < _NSIG; ++signal_number) {
        if (signal_number == SIGKILL || signal_number == SIGSTOP) continue;
        KernelSigaction current;
        if (::syscall(SYS_rt_sigaction, signal_number, nullptr, &current, kKernelSigsetSize) != 0) continue;
        if (signal_number != SIGPIPE && (current.handler == SIG_DFL || current.handler == SIG_IGN)) continue;
        const KernelSigaction by_default;
        ::syscall(SYS_rt_sigaction, signal_number, &by_default, nullptr, kKernelSigsetSize);
    }
    if (start.own_group && ::syscall(SYS_setpgid, 0, 0) != 0) child_fails(start);
    // Registered before its program runs: the group never exists without the guard knowing it.
    if (start.guard_fd >= 0) {
        const ChildGuardMessage message{kGuardRegister, static_cast<pid_t>(::syscall(SYS_getpid))};
        ::syscall(SYS_sendto, start.guard_fd, &message, sizeof message, MSG_NOSIGNAL, nullptr, 0);
    }
    const long null_fd = ::syscall(SYS_openat, AT_FDCWD, "/dev/null", O_RDONLY | O_CLOEXEC);
    if (null_fd < 0 || !place_fd(static_cast<int>(null_fd), STDIN_FILENO)) child_fails(start);
    if (start.stdout_fd >= 0 && !place_fd(start.stdout_fd, STDOUT_FILENO)) child_fails(start);
    if (start.stderr_fd >= 0 && !place_fd(start.stderr_fd, STDERR_FILENO)) child_fails(start);
    // Only the three standard streams reach the program: a descriptor this program inherited without
    // close-on-exec, or one a library left open, stays here.
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) != 0) {
        for (unsigned long fd = 3; fd < start.open_limit; ++fd) ::syscall(SYS_close, fd);
    }
    const std::uint64_t no_signals = 0;
    ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &no_signals, nullptr, kKernelSigsetSize);
    ::syscall(SYS_execve, start.path, start.argv, start.envp);
    child_fails(start);
}

// Runs `start` in a new process and waits until it has run its program or failed; the new process id.
Result<pid_t> clone_child(ChildStart& start) {
    void* stack = ::mmap(nullptr, kChildStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                         -1, 0);
    if (stack == MAP_FAILED) return system_error(errno);
    // Blocked, the glibc-internal signals included, so no handler of this program runs in the child.
    const std::uint64_t all_signals = ~std::uint64_t{0};
    std::uint64_t previous = 0;
    ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &all_signals, &previous, kKernelSigsetSize);
    const pid_t pid = ::clone(start_child, static_cast<char*>(stack) + kChildStackSize,
                              CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
    const int clone_failure = errno;
    ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &previous, nullptr, kKernelSigsetSize);
    ::munmap(stack, kChildStackSize);
    if (pid < 0) return system_error(clone_failure);
    return pid;
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      group_(std::exchange(other.group_, false)),
      guarded_(std::exchange(other.guarded_, false)),
      reaped_status_(std::exchange(other.reaped_status_, std::nullopt)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        release();
        pid_ = std::exchange(other.pid_, -1);
        group_ = std::exchange(other.group_, false);
        guarded_ = std::exchange(other.guarded_, false);
        reaped_status_ = std::exchange(other.reaped_status_, std::nullopt);
        stdout_ = std::move(other.stdout_);
        stderr_ = std::move(other.stderr_);
    }
    return *this;
}

ChildProcess::~ChildProcess() { release(); }

void ChildProcess::release() {
    if (pid_ > 0 && !reaped_status_) {
        kill();
        (void)wait();
    }
    pid_ = -1;
}

void ChildProcess::kill() {
    if (pid_ <= 0 || reaped_status_) return;
    // The group outlives its leader while descendants remain; an unreaped leader keeps its id taken.
    if (group_) ::killpg(pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
}

Result<int> ChildProcess::wait() {
    if (pid_ <= 0) return empty_handle();
    if (reaped_status_) return *reaped_status_;
    if (guarded_) {
        // The guard forgets the group while its unreaped leader still keeps the id from being reused.
        siginfo_t info{};
        int ended = 0;
        while ((ended = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT)) != 0 && errno == EINTR) {
        }
        const int failure = errno;
        forget_guarded_group(pid_);
        guarded_ = false;
        if (ended != 0) return system_error(failure);
    }
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) return system_error(errno);
    }
    reaped_status_ = status;
    return status;
}

Result<std::optional<int>> ChildProcess::try_wait() {
    if (pid_ <= 0) return empty_handle();
    if (reaped_status_) return std::optional<int>(*reaped_status_);
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != EINTR) return system_error(errno);
    }
    if (info.si_pid != pid_) return std::optional<int>();
    return std::optional<int>(wait_status_of(info));
}

void ChildProcess::detach() {
    if (guarded_) forget_guarded_group(pid_);
    guarded_ = false;
    pid_ = -1;
    reaped_status_.reset();
}

Result<ChildProcess> spawn_process(const SpawnOptions& options) {
    if (options.argv.empty()) return Error{"Programme manquant", EINVAL};
    std::optional<std::pair<UniqueFd, UniqueFd>> out, err;
    if (options.capture_stdout) {
        auto pipe = make_pipe();
        if (!pipe) return pipe.error();
        out = std::move(pipe.value());
    }
    if (options.capture_stderr) {
        auto pipe = make_pipe();
        if (!pipe) return pipe.error();
        err = std::move(pipe.value());
    }
    const auto argv = c_strings(options.argv);
    std::vector<char*> envp;
    if (options.environment) envp = c_strings(*options.environment);

    ChildStart start;
    start.path = options.argv.front().c_str();
    start.argv = argv.data();
    start.envp = options.environment ? envp.data() : environ;
    start.stdout_fd = out ? out->second.get() : -1;
    start.stderr_fd = err ? err->second.get() : -1;
    start.own_group = options.own_process_group;
    // A child without a group of its own cannot be killed with its descendants: it is not the guard's.
    start.guard_fd = options.own_process_group ? child_guard_socket() : -1;
    rlimit open_files{};
    if (::getrlimit(RLIMIT_NOFILE, &open_files) == 0 && open_files.rlim_cur != RLIM_INFINITY) {
        start.open_limit = open_files.rlim_cur;
    }
    auto pid = clone_child(start);
    if (!pid) return std::move(pid).error();

    ChildProcess child;
    child.pid_ = *pid;
    child.group_ = options.own_process_group;
    child.guarded_ = start.guard_fd >= 0;
    if (start.failure != 0) {
        (void)child.wait();
        return system_error(start.failure);
    }
    if (out) child.stdout_ = std::move(out->first);
    if (err) child.stderr_ = std::move(err->first);
    return child;
}

std::vector<std::string> environment_with(const std::vector<std::string>& overrides) {
    std::vector<std::string> result;
    auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text(*entry);
        bool replaced = false;
        for (const auto& over : overrides) replaced = replaced || name_of(over) == name_of(text);
        if (!replaced) result.push_back(std::move(text));
    }
    result.insert(result.end(), overrides.begin(), overrides.end());
    return result;
}

std::optional<int> exit_code_of(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    return std::nullopt;
}

std::optional<int> exit_code_of(const Result<int>& wait_status) {
    if (!wait_status) return std::nullopt;
    return exit_code_of(*wait_status);
}

std::optional<std::string> find_program_in(std::string_view name, std::string_view search_path) {
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    while (true) {
        const auto colon = search_path.find(':');
        const std::string_view folder = search_path.substr(0, colon);
        if (!folder.empty() && folder.front() == '/') {
            std::string candidate(folder);
            candidate += '/';
            candidate += name;
            if (is_executable_file(candidate)) return candidate;
        }
        if (colon == std::string_view::npos) return std::nullopt;
        search_path.remove_prefix(colon + 1);
    }
}

std::optional<std::string> find_program_on_path(std::string_view name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    return find_program_in(name, path);
}

}  // namespace brisquelle
