/*
 * Gathers playback figures in two independent ways. publish_player_stats_snapshot reads libmpv and
 * stores one complete snapshot under a mutex, from which other threads take copies.
 * StatisticsProbe works only while cadence tracing is on: maybe_run samples the CPU ticks of the
 * process's threads from /proc, then traces libmpv's decoding and display figures. For the
 * threads, parse_thread_stat reads each stat line and ThreadCpuSamples compares two successive
 * samples, so the first sample only sets a baseline. next_run tells the caller when the following
 * probe is due.
 */
#include "playback/player_stats.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <vector>

#include "base/cadence.h"
#include "base/text.h"
#include "base/trace.h"
#include "platform/files.h"
#include "playback/live_timeline.h"
#include "playback/player_commands.h"

namespace brisquelle {
namespace {

// Counted from the end of one probe to the start of the next.
constexpr std::chrono::seconds kProbeInterval{2};
// Limits the directory entries examined in one sample, whether or not they prove readable.
constexpr std::size_t kMaxTaskEntries = 512;
constexpr std::size_t kMaxThreadName = 32;
constexpr std::uint64_t kMaxStatBytes = 4096;  // one /proc stat line is well below this

// Atomic, so it can be asked without the lock. Publishing does not test it; that is left to the
// caller.
std::atomic<bool> snapshot_armed{false};
std::mutex snapshot_lock;  // guards `snapshot`
// Empty until the first publication. Disarming does not clear it, so the last figures stay
// readable.
std::optional<PlayerStatsSnapshot> snapshot;

std::optional<std::uint64_t> parse_u64(std::string_view text) {
    // One leading plus sign is accepted, so "+5" reads as 5.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return parse_unsigned(text);
}

// These three write a missing value as "None", which keeps an unreadable property apart from a
// real 0 or false in the trace.
std::string debug_number(std::optional<double> v) { return v ? fmt::format("Some({})", float_debug(*v)) : "None"; }
std::string debug_text(const std::optional<std::string>& v) { return v ? fmt::format("Some(\"{}\")", *v) : "None"; }
std::string debug_flag(std::optional<bool> v) { return v ? fmt::format("Some({})", *v) : "None"; }

// Keeps ASCII letters, digits, "/", "_" and "-", and replaces every other character, so a name
// holds no spaces or quotes: "av:h264" becomes "av_h264".
std::string sanitize_thread_name(std::string_view raw) {
    std::string name = lossy_utf8(raw, kMaxThreadName);
    std::string out;
    std::size_t i = 0;
    // One "_" per character: count characters by their UTF-8 lead bytes.
    for (; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // Bytes of the form 10xxxxxx continue a character already handled at its lead byte. A
        // two-byte "é" thus gives one "_", not two.
        if ((c & 0xC0) == 0x80) continue;
        const bool keep = (c < 0x80) && (std::isalnum(c) || c == '/' || c == '_' || c == '-');
        out += keep ? static_cast<char>(c) : '_';
    }
    return out;
}

std::optional<std::string> read_text(const std::filesystem::path& path) {
    Result<std::string> text = read_file_prefix(path, kMaxStatBytes, FileLinks::Refuse);
    // A failed read is ordinary here: a thread may end between the listing and the reading of its
    // file.
    if (!text) return std::nullopt;
    return std::move(text).value();
}

}  // namespace

void arm_player_stats_snapshot(bool armed) { snapshot_armed.store(armed); }
bool player_stats_snapshot_armed() { return snapshot_armed.load(); }

std::optional<PlayerStatsSnapshot> read_player_stats_snapshot() {
    std::lock_guard lock(snapshot_lock);
    return snapshot;
}

void publish_player_stats_snapshot(const LibMpv& lib, mpv_handle* handle) {
    // An unreadable number is stored as 0, so a snapshot cannot tell it from a true zero.
    auto number = [&](const char* name) { return read_mpv_double(lib, handle, name).value_or(0); };
    PlayerStatsSnapshot next;
    next.hwdec = read_mpv_property_sanitized(lib, handle, "hwdec-current").value_or("");
    next.video_codec = read_mpv_property_sanitized(lib, handle, "video-codec").value_or("");
    next.width = number("video-params/w");
    next.height = number("video-params/h");
    next.container_fps = number("container-fps");
    next.estimated_fps = number("estimated-vf-fps");
    next.decoder_drops = number("decoder-frame-drop-count");
    next.output_drops = number("frame-drop-count");
    next.delayed_frames = number("vo-delayed-frame-count");
    next.mistimed_frames = number("mistimed-frame-count");
    next.avsync = number("avsync");
    // Taken only after all the property reads, so a slow libmpv answer does not hold up readers,
    // and they see either the old snapshot or the whole new one.
    std::lock_guard lock(snapshot_lock);
    snapshot = std::move(next);
}

// The thread's name stands in parentheses and may itself hold spaces and parentheses, so it runs
// from the first "(" to the last ")". In "7 (a) b) S 1" the name is "a) b", which is then cleaned
// to "a__b".
std::optional<ThreadStat> parse_thread_stat(std::string_view line) {
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    ThreadStat stat{sanitize_thread_name(line.substr(open + 1, close - open - 1)), 0};
    std::vector<std::string_view> fields;
    std::string_view rest = line.substr(close + 1);
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i]))) ++i;
        std::size_t j = i;
        while (j < rest.size() && !std::isspace(static_cast<unsigned char>(rest[j]))) ++j;
        if (j > i) fields.push_back(rest.substr(i, j - i));
        i = j;
    }
    // The two counters sit at indexes 11 and 12, so at least 13 fields are needed. Counting starts
    // after the name, at the line's third field, which makes these its fields 14 and 15: user and
    // system time in clock ticks.
    if (fields.size() < 13) return std::nullopt;
    auto user = parse_u64(fields[11]);
    auto system = parse_u64(fields[12]);
    // The sum is tested for overflow before it is made; a line that would overflow is refused.
    if (!user || !system || *user > UINT64_MAX - *system) return std::nullopt;
    stat.ticks = *user + *system;
    return stat;
}

// The cursor points into `current`, whose ticks must stay alive and unchanged while next() is
// being called.
ThreadCpuSamples::ThreadCpuSamples(const CpuSample& previous, const CpuSample& current,
                                   const std::map<std::uint64_t, std::string>& names,
                                   std::optional<double> ticks_per_second)
    : previous_(previous),
      names_(names),
      cursor_(current.ticks.begin()),
      end_(current.ticks.end()),
      ticks_per_second_(ticks_per_second) {}

// Each call returns one thread that used CPU time between the samples, and nothing once all are
// visited.
std::optional<nlohmann::ordered_json> ThreadCpuSamples::next() {
    for (; cursor_ != end_; ++cursor_) {
        auto before = previous_.ticks.find(cursor_->first);
        // Skips a thread with no earlier count, an idle one, and one whose count fell, as when a
        // new thread got the identifier of an ended one. The subtraction below therefore cannot
        // wrap.
        if (before == previous_.ticks.end() || cursor_->second <= before->second) continue;
        const std::uint64_t delta = cursor_->second - before->second;
        nlohmann::ordered_json entry;
        // 30 ticks at 100 per second give 300 ms. An unknown rate gives NaN and a zero rate
        // infinity; JSON has neither, so both are written as null while the raw ticks remain.
        const double ms = ticks_per_second_ ? static_cast<double>(delta) * 1000.0 / *ticks_per_second_ : NAN;
        entry["cpu_ms"] = std::isfinite(ms) ? nlohmann::ordered_json(ms) : nlohmann::ordered_json(nullptr);
        entry["cpu_ticks"] = delta;
        auto name = names_.find(cursor_->first);
        entry["name"] = name != names_.end() ? name->second : std::string();
        entry["tid"] = cursor_->first;
        // Returning skips the loop's own increment, so without this step the next call would give
        // the same thread again.
        ++cursor_;
        return entry;
    }
    return std::nullopt;
}

// Keeps the new sample only when the listing succeeds. After a failure the old one stays, and the
// next comparison covers a longer window.
void StatisticsProbe::sample_threads(std::uint64_t session, const Clock& clock) {
    const std::optional<double> ticks_per_second = clock_ticks_per_second();
    CpuSample current{clock.now(), {}};
    std::map<std::uint64_t, std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator dir("/proc/self/task", ec);
    if (ec) return;
    std::size_t examined = 0;
    // Advanced with an error code: a listing that fails midway ends the sampling instead of throwing.
    for (; dir != std::filesystem::directory_iterator(); dir.increment(ec)) {
        // Reaching the limit is no failure: the threads read so far still make a sample.
        if (++examined > kMaxTaskEntries) break;
        const std::filesystem::path& path = dir->path();
        auto tid = parse_u64(path.filename().string());
        if (!tid) continue;
        auto text = read_text(path / "stat");
        if (!text) continue;
        auto stat = parse_thread_stat(*text);
        // An entry that cannot be read or parsed costs only that thread, not the whole sample.
        if (!stat) continue;
        current.ticks[*tid] = stat->ticks;
        names[*tid] = std::move(stat->name);
    }
    // The loop also ends when advancing failed, and such a partial list is dropped.
    if (ec) return;
    if (previous_) {
        // The measured time between the samples, since probes can run later than the interval. 300
        // ms of CPU over a window of 2 s is 15% of one core.
        const double window = std::chrono::duration<double>(current.taken - previous_->taken).count();
        nlohmann::ordered_json samples = nlohmann::ordered_json::array();
        ThreadCpuSamples walk(*previous_, current, names, ticks_per_second);
        while (auto entry = walk.next()) samples.push_back(std::move(*entry));
        trace_line_fmt(
            "perf.cadence.thread-cpu session={} window-s={:.3f} ticks-per-sec={} samples={} "
            "scope=thread-cpu-not-frame-latency",
            session, window, debug_number(ticks_per_second), samples.dump());
    }
    // Done last, because the comparison above needs both samples intact.
    previous_ = std::move(current);
}

void StatisticsProbe::maybe_run(const LibMpv& lib, mpv_handle* handle, std::uint64_t session, Instant now,
                                const Clock& clock) {
    // With tracing off the call returns before any file or property is read. An elapsed time of
    // exactly two seconds is enough to run.
    if (!trace_cadence_enabled() || now - last_probe_ < kProbeInterval) return;
    const Instant probe_start = clock.now();
    sample_threads(session, clock);

    auto number = [&](const char* name) { return debug_number(read_mpv_double(lib, handle, name)); };
    auto text = [&](const char* name) { return debug_text(read_mpv_property_sanitized(lib, handle, name)); };
    trace_line_fmt(
        "perf.cadence.decoded session={} width={} height={} video-codec={} audio-codec={} hwdec-current={} "
        "configured-hwdec=no render-api=sw current-vo={} video-bps={} audio-bps={} display-fps={} "
        "estimated-display-fps={} display-sync-active={} position={}",
        session, number("video-params/w"), number("video-params/h"), text("video-codec"), text("audio-codec-name"),
        text("hwdec-current"), text("current-vo"), number("video-bitrate"), number("audio-bitrate"),
        number("display-fps"), number("estimated-display-fps"),
        debug_flag(read_mpv_flag(lib, handle, "display-sync-active")), number("time-pos"));
    // Here an unreadable pause or buffering flag is written as false, while the numbers show
    // "None".
    trace_line_fmt(
        "perf.cadence.mpv session={} container-fps={} estimated-vf-fps={} decoder-drops={} vo-drops={} "
        "avsync-secs={} mistimed={} delayed={} paused={} buffering={}",
        session, number("container-fps"), number("estimated-vf-fps"), number("decoder-frame-drop-count"),
        number("frame-drop-count"), number("avsync"), number("mistimed-frame-count"),
        number("vo-delayed-frame-count"), read_mpv_flag(lib, handle, "pause").value_or(false),
        read_mpv_flag(lib, handle, "paused-for-cache").value_or(false));

    const Instant end = clock.now();
    // The probe's own duration is recorded, so the time it takes from the player's thread shows in
    // the same trace.
    record_cadence("property-probe", session, end - probe_start, false);
    // Set to the end, so that a slow probe still leaves a full pause: one running from 10.0 to
    // 10.3 s allows the next at 12.3 s.
    last_probe_ = end;
}

// Uses the same switch and interval as maybe_run, so a caller waking at this time finds the probe
// due. With tracing off there is nothing to wake for.
std::optional<Instant> StatisticsProbe::next_run() const {
    if (!trace_cadence_enabled()) return std::nullopt;
    return last_probe_ + kProbeInterval;
}

}  // namespace brisquelle
