#pragma once
// The child guard: a small process, forked once at the start, that kills the process groups of the program's
// children when the program ends in any way, SIGKILL included. It holds the far end of a socket that only the
// program holds; when the program is gone the socket reads its end, and the guard sends SIGKILL to every group
// still registered, then ends. A killed direct child would not take its descendants with it (PR_SET_PDEATHSIG
// covers the direct child alone); the group holds them all.
//
// Each child registers its own group from inside, before it runs its program (spawn_process), so no child exists
// unregistered; the program forgets a group before it reaps the group's leader, while the id is still its own.
// Thread-safe once started.

#include <sys/types.h>

#include "platform/result.h"

namespace brisquelle {

// Forks the guard. Call it once, while the program has a single thread, before any child is spawned; later calls
// do nothing. Without it, children are not guarded (tests that spawn in-process).
[[nodiscard]] Status start_child_guard();

// The program's end of the guard's socket, or -1 when no guard runs. A child writes its registration to it.
int child_guard_socket();

// The message a child sends for its own group, and the one the program sends to forget it.
struct ChildGuardMessage {
    int kind;   // kGuardRegister or kGuardForget
    pid_t group;
};
inline constexpr int kGuardRegister = 1;
inline constexpr int kGuardForget = 2;

// Tells the guard to forget `group` (its leader is about to be reaped, or lives on by design).
void forget_guarded_group(pid_t group);

}  // namespace brisquelle
