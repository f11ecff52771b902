#pragma once
// The UI thread's thumbnail bookkeeping: which rows each list shows, which thumbnails are out, decoded or
// failed, which worker is busy, and the decoded pictures themselves. It reads the window through a
// ThumbnailScreen snapshot and never touches QML.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include <QImage>

#include "core/main_window/page.h"
#include "platform/clock.h"
#include "platform/threads.h"
#include "tools/thumbnails/thumbnail_worker.h"
#include "base/video_entry.h"

namespace brisquelle {

enum class ThumbnailListKind : std::uint8_t { VideoGrid = 0, HomeLists = 1, WatchSuggestions = 2 };

struct ThumbnailPair {
    std::string video_id;
    std::string thumbnail_url;
    friend bool operator==(const ThumbnailPair&, const ThumbnailPair&) = default;
};

// What one thumbnail step reads of the main window.
struct ThumbnailScreen {
    bool player_visible = false;
    bool settings_open = false;
    Page current_page = Page::Home;
    int visible_rows_start = 0;
    int visible_rows_end = 0;
};

inline constexpr std::size_t kThumbnailHeldLimit = 160;  // pictures and states beyond those of listed ids
inline constexpr int kThumbnailRowsAfterScreen = 12;
inline constexpr int kThumbnailRowsBeforeScreen = 4;

// The 160 × 90 RGBA picture shown for every row without a decoded thumbnail.
QImage make_thumbnail_placeholder();

// Seconds to wait before retrying an id that failed `attempts + 1` times in a row.
std::uint64_t thumbnail_retry_delay_seconds(std::uint64_t attempts);

// UI thread.
class ThumbnailBook {
public:
    // Takes over the workers' queues and threads; the clock times requests and retry delays.
    ThumbnailBook(ThumbnailChannels channels, std::array<ThreadHandle, kThumbnailWorkerCount> threads,
                  const Clock& clock = SteadyClock::instance());
    // Cancels what the workers hold, closes their queues and joins them in order 0, 1, 2.
    ~ThumbnailBook();
    ThumbnailBook(const ThumbnailBook&) = delete;
    ThumbnailBook& operator=(const ThumbnailBook&) = delete;

    // Registers the rows a kind of list shows, in row order. The same rows again change nothing.
    void set_list_thumbnails(ThumbnailListKind kind, std::span<const VideoEntry> rows);
    void set_list_thumbnails(ThumbnailListKind kind, std::vector<ThumbnailPair> pairs);

    // Withdraws requests and, beyond 160 states, forgets what no registered list shows.
    void prune_thumbnail_book();

    // The decoded picture of the id, else the placeholder (both shared, never copied).
    QImage thumbnail_state_for(std::string_view video_id) const;
    const QImage& placeholder() const { return placeholder_; }

    // One round per UI tick: apply at most one result, follow the list on screen, send requests to idle workers
    // in screen order; `refresh_rows` rewrites the window's rows when a result was applied. Returns whether
    // one was.
    bool thumbnail_step(const ThumbnailScreen& screen, const std::function<void()>& refresh_rows,
                        bool search_trace = false);

private:
    struct Requested {};
    struct Decoded {
        QImage image;
    };
    struct Failed {
        std::uint64_t attempts = 0;  // failure count minus 1
        Instant at;
    };
    using State = std::variant<Requested, Decoded, Failed>;

    struct Slot {
        std::string video_id;
        SharedCancel cancel;  // null: the worker is idle
    };

    bool listed(const std::string& video_id) const { return listed_ids_.count(video_id) != 0; }
    bool apply_one_result();
    void follow_active_list(const ThumbnailScreen& screen);
    void dispatch(const ThumbnailScreen& screen);
    bool should_request(const ThumbnailPair& pair) const;
    void evict_unlisted_pictures();

    ThumbnailChannels channels_;
    std::array<ThreadHandle, kThumbnailWorkerCount> threads_;
    const Clock& clock_;
    std::array<Slot, kThumbnailWorkerCount> slots_;
    std::unordered_map<std::string, State> states_;
    std::map<ThumbnailListKind, std::vector<ThumbnailPair>> lists_;
    std::unordered_set<std::string> listed_ids_;  // every id of every registered list
    ThumbnailListKind active_kind_ = ThumbnailListKind::VideoGrid;
    std::vector<ThumbnailPair> active_pairs_;
    std::deque<std::string> decoded_order_;  // least recently decoded first
    std::unordered_map<std::string, std::uint64_t> failure_counts_;
    QImage placeholder_;
};

}  // namespace brisquelle
