#pragma once
// The UI thread's records of the application run: the playback state of the current video and its stream
// cache, the watch-page suggestions, the search bookkeeping and the short-lived threads that the run keeps
// track of until they end.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/stream_info.h"
#include "base/stream_quality.h"
#include "base/video_entry.h"
#include "platform/clock.h"
#include "platform/result.h"
#include "platform/threads.h"
#include "tools/process/process_runner.h"

namespace brisquelle {

// Windows file-time units (100 ns since 1601) of the Unix epoch, and per second.
inline constexpr std::int64_t kFileTimeUnixEpoch = 116'444'736'000'000'000;
inline constexpr std::int64_t kFileTimePerSecond = 10'000'000;

// The last resolved stream, kept for a reopening of the same video within five minutes.
struct StreamCacheEntry {
    StreamInfo stream;
    std::string video_id;
    StreamQuality quality;
    std::uint32_t auto_limit = 0;
    Instant stored_at{};
    std::optional<std::int64_t> expiry;  // file-time units; absent: the addresses announce none
};

// Unix seconds → file-time units; nothing when the product or the sum leaves the 64-bit range.
std::optional<std::int64_t> unix_seconds_to_file_time(std::int64_t seconds);

// The "expire" query parameter (whole Unix seconds) of an address; nothing when absent or not a number.
std::optional<std::int64_t> address_expire_seconds(const std::string& address);

// The expiry of a stream: known only when the video address announces one and the audio address is absent or
// announces one too; the earlier of the two. An announced value whose file time overflows counts as unknown.
std::optional<std::int64_t> stream_expiry(const StreamInfo& stream);

// UI thread. The playback state of the current video.
struct AppState {
    std::optional<StreamCacheEntry> stream_cache;
    std::optional<VideoEntry> current_video;
    StreamQuality requested_quality = StreamQuality::automatic();
    Instant opened_at{};
    std::optional<Instant> buffering_since;
    SharedCancel cancel = std::make_shared<CancelFlag>(false);
    std::uint64_t session = 0;
    double start_position = 0;
    std::uint32_t auto_limit = 720;
    std::uint32_t selected_height = 0;
    std::uint32_t player_errors = 0;
    bool paused = false;
    bool loaded = false;
    bool stopped = false;
    bool from_cache = false;
    bool first_frame_seen = false;
};

// UI thread. Threads the run starts and does not wait for while it runs: each is cancelled and joined when
// the run ends, so no child process and no use of process-wide state outlives the program.
class BackgroundThreads {
public:
    // The threads come from `spawn`, which tests replace to make creation fail.
    using Spawn = std::function<Result<ThreadHandle>(std::string, ThreadHandle::Body)>;
    explicit BackgroundThreads(Spawn spawn) : spawn_(std::move(spawn)) {}
    ~BackgroundThreads() { cancel_and_join(); }
    BackgroundThreads(const BackgroundThreads&) = delete;
    BackgroundThreads& operator=(const BackgroundThreads&) = delete;

    // Starts `body` as thread `name`; `cancel` is raised at the end of the run. Threads that already ended are
    // released first.
    [[nodiscard]] Status start(std::string name, SharedCancel cancel, std::function<void()> body);
    // Raises every cancel flag, then joins the threads in the order they were started.
    void cancel_and_join();
    std::size_t running() const;

private:
    struct Tracked {
        ThreadHandle thread;
        SharedCancel cancel;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void release_ended();

    Spawn spawn_;
    std::vector<Tracked> threads_;
};

// One job of "watch-suggestions": the list for a query, or an error text.
using SuggestionsJob = std::function<Result<std::vector<VideoEntry>>(const std::string&, std::uint64_t,
                                                                     const CancelFlag*)>;

struct WatchSuggestionsResult {
    std::uint64_t job = 0;
    Result<std::vector<VideoEntry>> result = Error{};
};

// UI thread. The watch page's suggestions and up-next list.
struct SuggestionsState {
    SuggestionsJob job;
    SharedCancel cancel = std::make_shared<CancelFlag>(false);
    std::uint64_t job_number = 0;
    std::optional<std::string> video_id;  // of the last job
    std::vector<VideoEntry> up_next;      // at most 24
};

// UI thread. The running search, if any.
struct SearchState {
    std::uint64_t number = 0;
    std::optional<Instant> started_at;  // present exactly while a search runs
    SharedCancel cancel;
    std::uint64_t count = 0;  // results the running search asked for

    bool running() const { return started_at.has_value(); }
    void forget() {
        started_at.reset();
        cancel.reset();
    }
};

struct LastSearch {
    std::string query;
    std::uint64_t count = 24;
};

struct LastResults {
    std::vector<VideoEntry> entries;
    bool more = false;
};

}  // namespace brisquelle
