#pragma once
// The UI thread's record of the home page, the live section and the latest publications, shared by the home
// page controller and the home callbacks; it holds the UI ends of "subscription-news", "subscription-live" and
// the "home-discover" threads.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/video_entry.h"
#include "channels/feed_refresh.h"
#include "channels/live_check.h"
#include "core/main_window/page.h"
#include "library/queries.h"
#include "core/rows/video_rows.h"
#include "platform/channel.h"
#include "platform/clock.h"
#include "platform/threads.h"

namespace brisquelle {

class MainWindow;

// The lists that callbacks name by number.
enum class HomeList : std::uint32_t { Resume = 1, News = 2, Suggestions = 3, Latest = 4, Live = 5 };

using SuggestionResult = Result<std::vector<VideoEntry>>;
using SuggestionQueue = Channel<SuggestionResult>;  // unbounded
// The search behind the suggestions (query, result count, cancel flag).
using SuggestionSearch =
    std::function<Result<std::vector<VideoEntry>>(const std::string&, std::uint64_t, const CancelFlag*)>;

// What the home side asks of the thumbnail bookkeeping: the picture of an id, and the rows the home and
// subscriptions pages show now (list key 1). Either may be empty (no pictures, nothing registered).
struct HomeThumbnails {
    ThumbnailLookup picture;
    std::function<void(std::vector<VideoEntry>)> show_rows;
};

// The "home-discover" threads: one search each, one result each over the unbounded queue. Releasing the owner
// raises the shared cancel flag (which kills a running yt-dlp) and joins every thread. UI thread.
class SuggestionThreads {
public:
    SuggestionThreads() = default;
    ~SuggestionThreads();
    SuggestionThreads(const SuggestionThreads&) = delete;
    SuggestionThreads& operator=(const SuggestionThreads&) = delete;

    // Starts one search; false when the thread could not be started.
    bool spawn(const SuggestionSearch& search, std::string query);
    SuggestionQueue& results() { return *results_; }

private:
    std::shared_ptr<SuggestionQueue> results_ = std::make_shared<SuggestionQueue>();
    SharedCancel cancel_ = std::make_shared<CancelFlag>(false);
    std::vector<ThreadHandle> threads_;
};

// The worker queues' UI ends; the workers' owners live beside the state (HomeController).
struct HomeQueues {
    FeedJobQueue* feed_jobs = nullptr;
    FeedResultQueue* feed_results = nullptr;
    LiveJobQueue* live_jobs = nullptr;
    LiveResultQueue* live_results = nullptr;
};

struct LiveReport {
    Instant received;
    std::vector<VideoEntry> videos;
};

// UI thread.
struct HomeState {
    HomeState(HomeQueues queues, const Clock& clock, UnixSecondsSource unix_now, SuggestionSearch search);

    HomeQueues queues;
    const Clock& clock;
    UnixSecondsSource unix_now;
    SuggestionSearch suggestion_search;
    SuggestionThreads suggestions;

    std::optional<DataVersion> library_version;
    std::deque<SubscriptionRow> feed_queue;
    std::vector<HistoryEntry> resume_rows;
    std::vector<FeedRow> news_rows;
    std::optional<Page> last_page;  // the page of the last library check
    std::vector<VideoEntry> live_rows;
    std::vector<FeedRow> latest_rows;
    std::vector<VideoEntry> suggestion_rows;
    std::deque<std::string> suggestion_queries;
    Instant next_library_check;
    Instant next_feed_refresh;
    std::optional<Instant> last_live_check;
    std::unordered_set<std::string> followed_ids;
    std::unordered_map<std::string, LiveReport> live_results;
    std::unordered_set<std::string> live_pending;
    std::uint64_t feed_failures = 0;
    std::uint64_t live_unverified = 0;
    bool feed_job_in_flight = false;
    bool reload_pending = false;
    bool suggestions_started = false;
};

// A copy of the row's video; none for an unknown list or an index past its end.
std::optional<VideoEntry> home_row_at(const HomeState& state, std::uint32_t list, std::uint64_t index);
bool is_home_or_subscriptions_page(const MainWindow& window);
// Hands the rows of the page shown (nothing on other pages) to the thumbnail bookkeeping.
void register_home_thumbnails(const HomeState& state, const MainWindow& window, const HomeThumbnails& thumbnails);

// The unseen count as the window shows it.
int clamped_count(std::int64_t count);

}  // namespace brisquelle
