/*
 * Resolves one video into a playable stream on a worker thread. resolve_stream_worker runs the
 * optional library preload, extracts the stream and, when a start time is announced, holds the
 * result until the addresses answer or the wait runs out. Clock, sleep, probe and extraction all
 * come through ResolveServices, so they can be replaced. The request's cancel flag is polled
 * around the sleeps and also passed into extraction and probes.
 */
#include "tools/youtube/stream_resolve.h"

#include <algorithm>
#include <thread>

#include "base/trace.h"

namespace brisquelle {
namespace {

// A null flag means the request cannot be cancelled.
bool is_cancelled(const SharedCancel& cancel) { return cancel && cancel->load(); }

// Waits up to 15 s for an announced live to answer. False when the wait was cancelled.
bool wait_for_announced_start(const StreamInfo& info, const ResolveRequest& request,
                              const ResolveServices& services) {
    // The announced start is wall-clock time, so it is compared with the wall clock once; the
    // deadline then uses the monotonic clock, so a system time change cannot stretch the wait.
    const double ahead = *info.announced_start - services.unix_seconds_now();
    // Written as a negation so that a NaN also skips the wait.
    if (!(ahead > 0)) return true;
    // A start 8.5 s ahead waits at most about 8.5 s, one 40 s ahead about 15 s.
    const double wait_seconds = std::min(ahead, static_cast<double>(kAnnouncedStartMaxWait.count()));
    const auto wait = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(wait_seconds));
    const Instant deadline = services.clock->now() + wait;
    trace_line_fmt("perf.stream.activation-wait limit-ms={}",
                   std::chrono::duration_cast<std::chrono::milliseconds>(wait).count());
    if (is_cancelled(request.cancel)) return false;

    bool ready = false;
    for (;;) {
        ready = services.probe(info.video_url, info.headers, request.cancel.get());
        // A separate audio address is probed only once the video answers, and both must answer in
        // the same round.
        if (ready && info.audio_url) ready = services.probe(*info.audio_url, info.headers, request.cancel.get());
        // Tested after the probes, so at least one round runs, and the last may end past the
        // deadline.
        if (ready || services.clock->now() >= deadline) break;
        services.sleep(kReadinessProbePeriod);
        if (is_cancelled(request.cancel)) return false;
    }
    trace_line_fmt("perf.stream.activation-end ready={}", ready);
    // Running out of time also counts as success: the stream is returned even if it never
    // answered.
    return true;
}

}  // namespace

std::vector<std::string> readiness_probe_arguments(std::string_view url, const std::vector<std::string>& headers) {
    // curl honours --disable only as its first argument; it skips the user's curlrc. The write-out
    // format puts the status code on a line of its own after the body.
    std::vector<std::string> arguments{"--disable",     "--silent", "--location",        "--max-redirs", "3",
                                       "--proto",       "=https",   "--max-time",        "3",
                                       "--connect-timeout", "2",    "--range",           "0-0",
                                       "--output",      "-",        "--write-out",       "\n%{http_code}"};
    for (const std::string& header : headers) {
        arguments.push_back("--header");
        arguments.push_back(header);
    }
    arguments.push_back("--");
    arguments.emplace_back(url);
    return arguments;
}

bool probe_stream_ready(const std::string& url, const std::vector<std::string>& headers, const CancelFlag* cancel) {
    const ProcessOutput output = run_process(
        ProcessRun{"curl", readiness_probe_arguments(url, headers), kReadinessProbeTimeLimitSeconds, cancel, {}, false});
    if (!output) return false;
    const std::string& text = *output;
    // The body may itself hold a line feed, so the last one marks the status: "G\n206" yields
    // "206". A server that ignores the range answers 200.
    const std::size_t last_line_feed = text.rfind('\n');
    const std::string_view status =
        last_line_feed == std::string::npos ? std::string_view(text) : std::string_view(text).substr(last_line_feed + 1);
    return status == "200" || status == "206";
}

double ResolveServices::wall_unix_seconds() {
    const UnixTime now = wall_clock_now();
    return static_cast<double>(now.seconds) + now.milliseconds / 1000.0;
}

void ResolveServices::sleep_for(Duration duration) { std::this_thread::sleep_for(duration); }

StreamResolved resolve_stream_worker(const ResolveRequest& request, const ResolveServices& services) {
    trace_line_fmt("resolve.begin session={}", request.session);
    // Wrapped in a lambda so that each early return still reaches the closing trace and is tagged
    // with its session.
    Result<StreamInfo> result = [&]() -> Result<StreamInfo> {
        if (services.preload_player_library) {
            if (Status loaded = services.preload_player_library(); !loaded) return std::move(loaded).error();
        }
        Result<StreamInfo> info =
            services.extract(request.entry.id, request.quality, request.auto_ceiling, request.cancel.get());
        if (!info) return info;
        if (info->announced_start && !wait_for_announced_start(*info, request, services)) {
            return error("Chargement annulé.");
        }
        return info;
    }();
    trace_line_fmt("resolve.end session={} ok={}", request.session, result.ok());
    return StreamResolved{request.session, std::move(result)};
}

}  // namespace brisquelle
