#include "tools/process/process_runner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/trace.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/capped_pipe.h"
#include "tools/process/launch_plan.h"

namespace brisquelle {
namespace {

using namespace std::chrono_literals;

constexpr auto kPollPeriod = 40ms;
// Longer limits (up to 2^64 s) would overflow the clock's arithmetic and end the run at once: none is ever reached.
constexpr std::uint64_t kLongestTimeLimitSeconds = 100ull * 365 * 24 * 3600;
// The least time the output is waited for after the child ended, and the whole wait after a kill.
constexpr auto kCollectionFloor = 200ms;

constexpr std::string_view kCancelled = "Chargement annulé.";
constexpr std::string_view kTimedOut = "Délai dépassé : vérifiez votre connexion puis réessayez.";
constexpr std::string_view kCollectionTimedOut = "Délai dépassé pendant la collecte de la recherche. Réessayez.";

std::int64_t elapsed_ms(Instant start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::instance().now() - start).count();
}

// Waits until a pipe has something, the child ends (through its pidfd) or `timeout` passes, then reads what is
// ready. Without a pidfd the child's end is only seen at the next pass.
void wait_for_activity(CappedPipe& out, CappedPipe& err, int pidfd, std::chrono::milliseconds timeout) {
    std::array<pollfd, 3> fds{};
    nfds_t count = 0;
    for (const int fd : {out.fd(), err.fd(), pidfd}) {
        if (fd >= 0) fds[count++] = pollfd{fd, POLLIN, 0};
    }
    const int ready = ::poll(fds.data(), count, static_cast<int>(timeout.count()));
    if (ready <= 0) return;
    out.read_ready();
    err.read_ready();
}

enum class Collection { Complete, Deadline, Cancelled };

// Reads both pipes to their end, until the deadline, or (when watched) until the cancel flag is set.
Collection collect(CappedPipe& out, CappedPipe& err, Instant deadline, const CancelFlag* cancel) {
    while (!out.finished() || !err.finished()) {
        if (cancel != nullptr && cancel->load()) return Collection::Cancelled;
        const auto now = SteadyClock::instance().now();
        if (now >= deadline) return Collection::Deadline;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        wait_for_activity(out, err, -1, std::min<std::chrono::milliseconds>(left, kPollPeriod));
    }
    return Collection::Complete;
}

// The connection failures that curl ("Failed to connect … : Couldn't connect to server", "Recv failure:
// Connection reset by peer") and yt-dlp (the system's texts of the socket errors and of the name look-up, as
// Python words them) write.
bool is_connection_failure(std::string_view standard_error) {
    static constexpr std::string_view kNeedles[] = {
        "Failed to connect",   "Couldn't connect",       "Connection refused",           "Connection reset",
        "Connection aborted",  "Network is unreachable", "Network is down",              "No route to host",
        "Host is unreachable", "name resolution",        "Name or service not known",    "Remote end closed connection",
        "No address associated with hostname",
    };
    return std::any_of(std::begin(kNeedles), std::end(kNeedles), [&](std::string_view needle) {
        return standard_error.find(needle) != std::string_view::npos;
    });
}

}  // namespace

std::string child_failure_message(std::string_view program, std::string_view standard_error) {
    // The needles are ASCII, so testing the raw bytes finds what the text decoded with replacements would.
    const auto has = [&](std::string_view needle) { return standard_error.find(needle) != std::string_view::npos; };
    if (program == "curl" && (has("certificate") || has("CA certificate"))) {
        return "Certificat HTTPS non vérifié. Vérifiez la date du système et les certificats du dossier de Brisquelle.";
    }
    if (has("Sign in") || has("bot")) return "YouTube demande une vérification. Réessayez plus tard.";
    if (has("unavailable") || has("Private video")) return "Cette vidéo est indisponible ou privée.";
    if (has("network") || has("resolve") || has("timed out") || is_connection_failure(standard_error)) {
        return "Réseau inaccessible. Vérifiez votre connexion.";
    }
    if (has("Requested format")) return "Cette qualité est indisponible. Essayez Auto ou une résolution inférieure.";
    return "Échec de l’extraction. Vérifiez la version de yt-dlp et réessayez.";
}

ProcessOutput run_process(const ProcessRun& run) {
    const Instant start = SteadyClock::instance().now();
    trace_line_fmt("search.process.spawn begin isolated={}", run.isolated);

    auto plan = process::plan_launch(run);
    if (!plan) return std::move(plan).error();
    auto spawned = spawn_process(SpawnOptions{std::move(plan->argv), std::move(plan->environment), true, true, true});
    if (!spawned) {
        return Error{fmt::format("Impossible de lancer {} : {}. Vérifiez son installation.", run.program,
                                 spawned.error().message),
                     spawned.error().code};
    }
    ChildProcess& child = spawned.value();  // its destructor kills the group and reaps on every early return
    const pid_t pid = child.pid();
    trace_line_fmt("search.process.spawn end pid={} ms={}", pid, elapsed_ms(start));

    if (!child.stdout_pipe().valid()) return Error{"Sortie du processus indisponible", 0};
    if (!child.stderr_pipe().valid()) return Error{"Journal du processus indisponible", 0};
    CappedPipe out(std::move(child.stdout_pipe()), kStdoutCap);
    CappedPipe err(std::move(child.stderr_pipe()), kStderrCap);
    // Wakes the loop at the child's end; optional. (The glibc 2.36 header of pidfd_open lacks C linkage.)
    const UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

    const auto time_limit = std::chrono::seconds(std::min(run.time_limit_seconds, kLongestTimeLimitSeconds));
    std::optional<std::string> message;
    std::optional<int> status;
    while (true) {
        if (run.cancel != nullptr && run.cancel->load()) {
            child.kill();
            message = std::string(kCancelled);
            break;
        }
        // The leader stays unreaped until the end, so its group can still be killed with its descendants.
        auto ended = child.try_wait();
        if (!ended) {
            child.kill();
            message = fmt::format("Erreur du processus : {}", ended.error().message);
            break;
        }
        if (*ended) {
            status = **ended;
            break;
        }
        const auto elapsed = SteadyClock::instance().now() - start;
        if (std::chrono::duration_cast<std::chrono::seconds>(elapsed) >= time_limit) {
            child.kill();
            message = std::string(kTimedOut);
            break;
        }
        wait_for_activity(out, err, pidfd.get(), kPollPeriod);
    }
    trace_line_fmt("search.process.exit pid={} ms={} ok={}", pid, elapsed_ms(start), status.has_value());

    // An isolated child takes everything it started with it: the group dies with the leader. Whatever the run,
    // the output is waited for within bounds, so a descendant holding the pipes cannot keep the call.
    if (run.isolated) child.kill();
    const Instant now = SteadyClock::instance().now();
    const Duration left = std::max<Duration>(start + time_limit - now, Duration::zero());
    const Instant deadline = now + (status ? std::max<Duration>(left, kCollectionFloor) : kCollectionFloor);
    const Collection collection = collect(out, err, deadline, status ? run.cancel : nullptr);
    if (collection != Collection::Complete) {
        child.kill();  // descendants of a run that is not isolated, still holding the pipes
        out.abandon();
        err.abandon();
        if (collection == Collection::Cancelled) {
            message = std::string(kCancelled);
        } else if (run.isolated) {
            message = std::string(kCollectionTimedOut);
        } else if (!message) {
            message = std::string(kTimedOut);
        }
    } else if (out.failure()) {
        message = out.failure()->message;
    } else if (err.failure()) {
        message = err.failure()->message;
    }
    trace_line_fmt("search.process.collected ms={} bytes={}", elapsed_ms(start), out.bytes().size());
    const auto reaped = child.wait();
    if (!message && !reaped) message = fmt::format("Erreur du processus : {}", reaped.error().message);

    if (message) return Error{std::move(*message), 0};
    if (exit_code_of(*status) == 0) return std::move(out.bytes());
    return Error{child_failure_message(run.program, err.bytes()), exit_code_of(*status).value_or(0)};
}

}  // namespace brisquelle
