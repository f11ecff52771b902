#include "platform/child_guard.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/files.h"

namespace brisquelle {
namespace {

std::atomic<int> guard_socket{-1};

// Far more groups than the program ever has children at once.
constexpr std::size_t kGuardedGroups = 4096;
// The guard's socket once it has closed everything else.
constexpr int kGuardFd = 3;

[[noreturn]] void guard_main(int socket_fd) {
    // Its own group, so that a kill of the program's group (a terminal's, a test's) leaves it to do its work, and
    // deaf to the session's endings: it ends when the program has.
    ::setpgid(0, 0);
    for (const int signal_number : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE}) ::signal(signal_number, SIG_IGN);
    ::prctl(PR_SET_NAME, "child-guard", 0, 0, 0);
    (void)::chdir("/");
    // It holds nothing of the program: no display connection, no library, no lock.
    if (socket_fd != kGuardFd) {
        ::dup2(socket_fd, kGuardFd);
        ::close(socket_fd);
    }
    const int null_fd = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd) {
        if (null_fd >= 0 && null_fd != fd) ::dup2(null_fd, fd);
    }
    ::syscall(SYS_close_range, kGuardFd + 1, ~0U, 0);

    std::array<pid_t, kGuardedGroups> groups{};
    while (true) {
        ChildGuardMessage message{};
        const ssize_t got = ::recv(kGuardFd, &message, sizeof message, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got != static_cast<ssize_t>(sizeof message)) break;  // the program's end is closed: it has ended
        if (message.group <= 0) continue;
        if (message.kind == kGuardRegister) {
            for (pid_t& slot : groups) {
                if (slot == 0) {
                    slot = message.group;
                    break;
                }
            }
        } else {
            for (pid_t& slot : groups) {
                if (slot == message.group) slot = 0;
            }
        }
    }
    // A registered group's leader was not reaped by the program, so the id still names that group.
    for (const pid_t group : groups) {
        if (group > 0) ::killpg(group, SIGKILL);
    }
    ::_exit(0);
}

}  // namespace

Status start_child_guard() {
    if (guard_socket.load() >= 0) return {};
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return system_error(errno);
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int failure = errno;
        ::close(ends[0]);
        ::close(ends[1]);
        return system_error(failure);
    }
    if (pid == 0) {
        ::close(ends[0]);
        guard_main(ends[1]);
    }
    ::setpgid(pid, pid);  // also from here, so that no kill of this group between the fork and its own call takes it
    ::close(ends[1]);
    guard_socket.store(ends[0]);
    return {};
}

int child_guard_socket() { return guard_socket.load(); }

void forget_guarded_group(pid_t group) {
    const int fd = guard_socket.load();
    if (fd < 0 || group <= 0) return;
    const ChildGuardMessage message{kGuardForget, group};
    // A guard that is gone (killed on its own) has nothing to forget.
    while (::send(fd, &message, sizeof message, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

}  // namespace brisquelle
