#pragma once
// The UI thread's thumbnail bookkeeping: which rows each list shows, which thumbnails are out, decoded or
// failed, which worker is busy, and the decoded pictures themselves. It reads the window through a
// ThumbnailScreen snapshot and never touches QML.
//
// Decoded pictures are held for the rows in view of the list on screen and a band around them, where the
// requests go, and for the most recent others within a budget; a row that comes back into the band is asked
// again, and its worker finds the picture in the disk cache.

#include <array>
#include <cstdint>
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
    std::string current_page;
    int visible_rows_start = 0;
    int visible_rows_end = 0;
    std::string kept_id;  // the video in the player, whose picture the watch page shows: held like the band's
};

inline constexpr std::size_t kThumbnailHeldLimit = 160;  // states and failures beyond those of listed ids
// The band on either side of the rows in view: this many rows, or as many as are in view when that is more.
inline constexpr int kThumbnailBandRows = 12;
// The pictures held outside the band, the most recently used first: about 24 thumbnails of 480 × 360.
inline constexpr qsizetype kThumbnailOthersBudget = qsizetype(16) << 20;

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

    // Withdraws requests and, beyond 160 states or failures, forgets what no registered list shows.
    void prune_thumbnail_book();

    // The decoded picture of the id, else the placeholder (both shared, never copied).
    QImage thumbnail_state_for(std::string_view video_id) const;
    const QImage& placeholder() const { return placeholder_; }

    // How many decoded pictures are held, and their bytes.
    struct Held {
        std::size_t pictures = 0;
        qsizetype bytes = 0;
    };
    Held held_pictures() const;

    // One round per UI tick: follow the list on screen, apply at most one result, follow the band, send
    // requests to idle workers in screen order, drop the pictures beyond the budget; `refresh_rows` rewrites
    // the window's rows when a result was applied or a picture dropped. Returns whether a result was applied.
    bool thumbnail_step(const ThumbnailScreen& screen, const std::function<void()>& refresh_rows,
                        bool search_trace = false);

private:
    struct Requested {};
    struct Decoded {
        QImage image;
        std::uint64_t used = 0;  // the use it counted as when it was last in the band (0: never)
    };
    using State = std::variant<Requested, Decoded>;

    // Failed downloads of an id in a row: every request of the id waits the delay of its count, from any list.
    struct Failure {
        std::uint64_t attempts = 0;  // failure count minus 1
        Instant at;
    };

    struct Slot {
        std::string video_id;
        SharedCancel cancel;  // null: the worker is idle
    };

    // Rows [first, end) of the active list are held; requests go to [start, stop) first, then below, then above.
    struct Band {
        int first = 0, start = 0, stop = 0, end = 0;
        friend bool operator==(const Band&, const Band&) = default;
    };

    bool listed(const std::string& video_id) const { return listed_ids_.count(video_id) != 0; }
    bool apply_one_result();
    void follow_active_list(const ThumbnailScreen& screen);
    bool follow_band(const ThumbnailScreen& screen);
    void dispatch();
    bool should_request(const ThumbnailPair& pair) const;
    bool waiting_after_failure(const std::string& video_id) const;
    bool drop_pictures_beyond_budget();
    void trace_rows_in_view_without_picture() const;

    ThumbnailChannels channels_;
    std::array<ThreadHandle, kThumbnailWorkerCount> threads_;
    const Clock& clock_;
    std::array<Slot, kThumbnailWorkerCount> slots_;
    std::unordered_map<std::string, State> states_;
    std::unordered_map<std::string, Failure> failures_;
    std::map<ThumbnailListKind, std::vector<ThumbnailPair>> lists_;
    std::unordered_set<std::string> listed_ids_;  // every id of every registered list
    ThumbnailListKind active_kind_ = ThumbnailListKind::VideoGrid;
    std::vector<ThumbnailPair> active_pairs_;
    bool active_pairs_changed_ = true;
    Band band_;
    std::string kept_id_;
    // The ids of the band's rows and the kept id, with the use they count as: those in view last.
    std::unordered_map<std::string, std::uint64_t> band_ids_;
    std::uint64_t uses_ = 0, band_use_ = 0, in_view_use_ = 0;
    QImage placeholder_;
};

}  // namespace brisquelle
