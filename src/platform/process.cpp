#include "platform/process.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace brisquelle {
namespace {

std::vector<char*> c_strings(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const auto& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

Result<std::pair<UniqueFd, UniqueFd>> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return system_error(errno);
    return std::pair{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      group_(other.group_),
      reaped_(other.reaped_),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        this->~ChildProcess();
        new (this) ChildProcess(std::move(other));
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !reaped_) {
        kill();
        wait();
    }
}

void ChildProcess::kill() {
    if (pid_ <= 0) return;
    // The group outlives its leader while descendants remain, so it is killed even after the leader ended.
    if (group_) ::killpg(pid_, SIGKILL);
    if (!reaped_) ::kill(pid_, SIGKILL);
}

int ChildProcess::wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    return status;
}

std::optional<int> ChildProcess::try_wait() {
    int status = 0;
    const pid_t rc = ::waitpid(pid_, &status, WNOHANG);
    if (rc == pid_) {
        reaped_ = true;
        return status;
    }
    return std::nullopt;
}

void ChildProcess::detach() { pid_ = -1; }

Result<ChildProcess> spawn_process(const SpawnOptions& options) {
    if (options.argv.empty()) return Error{"Programme manquant", EINVAL};
    SpawnActions actions;
    SpawnAttributes attributes;
    posix_spawn_file_actions_addopen(&actions.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::optional<std::pair<UniqueFd, UniqueFd>> out, err;
    if (options.capture_stdout) {
        auto pipe = make_pipe();
        if (!pipe) return pipe.error();
        out = std::move(pipe.value());
        posix_spawn_file_actions_adddup2(&actions.actions, out->second.get(), STDOUT_FILENO);
    }
    if (options.capture_stderr) {
        auto pipe = make_pipe();
        if (!pipe) return pipe.error();
        err = std::move(pipe.value());
        posix_spawn_file_actions_adddup2(&actions.actions, err->second.get(), STDERR_FILENO);
    }

    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t empty_mask, default_signals;
    sigemptyset(&empty_mask);
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes.attributes, &empty_mask);
    posix_spawnattr_setsigdefault(&attributes.attributes, &default_signals);
    if (options.own_process_group) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attributes.attributes, 0);
    }
    posix_spawnattr_setflags(&attributes.attributes, flags);

    const auto argv = c_strings(options.argv);
    std::vector<char*> envp;
    if (options.environment) envp = c_strings(*options.environment);

    ChildProcess child;
    const int rc = ::posix_spawn(&child.pid_, options.argv.front().c_str(), &actions.actions, &attributes.attributes,
                                 argv.data(), options.environment ? envp.data() : environ);
    if (rc != 0) {
        child.pid_ = -1;
        return system_error(rc);
    }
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

}  // namespace brisquelle

namespace brisquelle {

std::optional<std::string> find_program_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr || name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    std::string_view folders(path);
    while (true) {
        const auto colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        const std::string candidate = std::string(folder.empty() ? "." : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) return std::nullopt;
        folders.remove_prefix(colon + 1);
    }
}

}  // namespace brisquelle
