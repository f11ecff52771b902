#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// posix_spawn's attribute and file-action calls report failures as their return value, not through errno.
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    int init_rc = posix_spawn_file_actions_init(&actions);
    ~SpawnActions() {
        if (init_rc == 0) posix_spawn_file_actions_destroy(&actions);
    }
};

struct SpawnAttributes {
    posix_spawnattr_t attributes;
    int init_rc = posix_spawnattr_init(&attributes);
    ~SpawnAttributes() {
        if (init_rc == 0) posix_spawnattr_destroy(&attributes);
    }
};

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

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      group_(std::exchange(other.group_, false)),
      reaped_status_(std::exchange(other.reaped_status_, std::nullopt)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        release();
        pid_ = std::exchange(other.pid_, -1);
        group_ = std::exchange(other.group_, false);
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
    pid_ = -1;
    reaped_status_.reset();
}

Result<ChildProcess> spawn_process(const SpawnOptions& options) {
    if (options.argv.empty()) return Error{"Programme manquant", EINVAL};
    SpawnActions actions;
    if (actions.init_rc != 0) return system_error(actions.init_rc);
    SpawnAttributes attributes;
    if (attributes.init_rc != 0) return system_error(attributes.init_rc);
    if (const int rc = posix_spawn_file_actions_addopen(&actions.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0)) {
        return system_error(rc);
    }

    std::optional<std::pair<UniqueFd, UniqueFd>> out, err;
    if (options.capture_stdout) {
        auto pipe = make_pipe();
        if (!pipe) return pipe.error();
        out = std::move(pipe.value());
        if (const int rc = posix_spawn_file_actions_adddup2(&actions.actions, out->second.get(), STDOUT_FILENO)) {
            return system_error(rc);
        }
    }
    if (options.capture_stderr) {
        auto pipe = make_pipe();
        if (!pipe) return pipe.error();
        err = std::move(pipe.value());
        if (const int rc = posix_spawn_file_actions_adddup2(&actions.actions, err->second.get(), STDERR_FILENO)) {
            return system_error(rc);
        }
    }

    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t empty_mask, default_signals;
    sigemptyset(&empty_mask);
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    if (const int rc = posix_spawnattr_setsigmask(&attributes.attributes, &empty_mask)) return system_error(rc);
    if (const int rc = posix_spawnattr_setsigdefault(&attributes.attributes, &default_signals)) {
        return system_error(rc);
    }
    if (options.own_process_group) {
        flags |= POSIX_SPAWN_SETPGROUP;
        if (const int rc = posix_spawnattr_setpgroup(&attributes.attributes, 0)) return system_error(rc);
    }
    if (const int rc = posix_spawnattr_setflags(&attributes.attributes, flags)) return system_error(rc);

    const auto argv = c_strings(options.argv);
    std::vector<char*> envp;
    if (options.environment) envp = c_strings(*options.environment);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, options.argv.front().c_str(), &actions.actions, &attributes.attributes,
                                 argv.data(), options.environment ? envp.data() : environ);
    if (rc != 0) return system_error(rc);
    ChildProcess child;
    child.pid_ = pid;
    child.group_ = options.own_process_group;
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
