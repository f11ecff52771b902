/*
 * Runs one child to its end and returns its raw wait status with both outputs. The child is
 * spawned in its own group, its two pipes are drained in one poll loop, then its exit is awaited
 * and the group killed. A single deadline, taken after the spawn, covers both the reading and the
 * wait for the exit.
 */
#include "platform/captured_run.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <poll.h>
#include <thread>

#include "platform/capped_pipe.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace brisquelle {
namespace {

using namespace std::chrono_literals;

constexpr auto kPollPeriod = 20ms;

Error timed_out() { return Error{"Délai dépassé", ETIMEDOUT}; }

}  // namespace

Result<CapturedOutput> run_captured(const CapturedRun& run) {
    if (run.argv.empty()) return Error{"Programme manquant", EINVAL};
    SpawnOptions options{.argv = run.argv, .capture_stdout = true, .capture_stderr = true, .own_process_group = true};
    if (run.argv.front().find('/') == std::string::npos) {
        auto found = find_program_on_path(run.argv.front());
        if (!found) return system_error(ENOENT);
        // Changes the copy in options; the caller's argv keeps the bare name.
        options.argv.front() = std::move(*found);
    }
    auto spawned = spawn_process(options);
    if (!spawned) return std::move(spawned).error();
    ChildProcess& child = spawned.value();  // its release kills the group and reaps on every early return

    const Clock& clock = SteadyClock::instance();
    const Instant deadline = clock.now() + run.time_limit;
    CappedPipe out(std::move(child.stdout_pipe()), run.output_cap);
    CappedPipe err(std::move(child.stderr_pipe()), run.output_cap);
    while (!out.finished() || !err.finished()) {
        const Instant now = clock.now();
        if (now >= deadline) return timed_out();
        std::array<pollfd, 2> fds{};
        nfds_t count = 0;
        for (const int fd : {out.fd(), err.fd()}) {
            // A finished pipe reports -1 and is left out, so count is 1 or 2 here.
            if (fd >= 0) fds[count++] = pollfd{fd, POLLIN, 0};
        }
        // Rounded up, since 0.4 ms left would otherwise become a zero time-out and the loop would
        // spin until the deadline.
        const auto left = std::min<std::chrono::milliseconds>(
            std::chrono::ceil<std::chrono::milliseconds>(deadline - now), kPollPeriod);
        // A time-out or an interrupted poll just goes round again to the deadline check. Both
        // pipes can be read whichever woke the poll, as they do not block.
        if (::poll(fds.data(), count, static_cast<int>(left.count())) > 0) {
            out.read_ready();
            err.read_ready();
        }
    }
    // When both pipes failed, standard output's error is the one reported.
    if (out.failure()) return *out.failure();
    if (err.failure()) return *err.failure();

    // Both pipes are closed; the leader normally ends at the same time.
    while (true) {
        auto ended = child.try_wait();
        if (!ended) return std::move(ended).error();
        if (*ended) break;
        // A child may close its outputs and keep running, so the deadline still applies here.
        if (clock.now() >= deadline) return timed_out();
        std::this_thread::sleep_for(1ms);
    }
    child.kill();  // what the child left behind in its group
    auto status = child.wait();
    if (!status) return std::move(status).error();
    return CapturedOutput{*status, std::move(out.bytes()), std::move(err.bytes())};
}

}  // namespace brisquelle
