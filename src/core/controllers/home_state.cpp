/*
 * Runs the suggestion searches on their own threads and gives one lookup by list number and index
 * over the rows in HomeState. Each search thread sends its outcome to a shared queue, which the UI
 * thread empties. The page shown decides which rows are passed on for thumbnails.
 */
#include "core/controllers/home_state.h"

#include <limits>

#include "core/main_window/main_window.h"

namespace brisquelle {

// The order matters: the raised flag lets running searches end early, the joins wait for them, and
// the queue closes once no thread can send to it. Without the flag the joins would last as long as
// the searches.
SuggestionThreads::~SuggestionThreads() {
    cancel_->store(true);
    for (ThreadHandle& thread : threads_) thread.join();
    results_->close_and_discard();
}

bool SuggestionThreads::spawn(const SuggestionSearch& search, std::string query) {
    constexpr std::uint64_t kSuggestionCount = 12;
    // The thread holds copies of the search and the shared pointers, not of this object's address.
    // A failed search is sent too, so the receiver learns that it ended.
    auto thread = ThreadHandle::spawn(
        "home-discover", [search, query = std::move(query), results = results_, cancel = cancel_](std::stop_token) {
            Result<std::vector<VideoEntry>> found = search(query, kSuggestionCount, cancel.get());
            results->try_send(std::move(found));
        });
    if (!thread) return false;
    // Handles of finished threads stay here as well, until the destructor joins them.
    threads_.push_back(std::move(thread).value());
    return true;
}

// Both deadlines start at the current time, so they are due at the first later look at the clock.
// The clock is kept by reference and must outlive the state.
HomeState::HomeState(HomeQueues queues_in, const Clock& clock_in, UnixSecondsSource unix_now_in,
                     SuggestionSearch search)
    : queues(queues_in),
      clock(clock_in),
      unix_now(std::move(unix_now_in)),
      suggestion_search(std::move(search)),
      next_library_check(clock_in.now()),
      next_feed_refresh(clock_in.now()) {}

std::optional<VideoEntry> home_row_at(const HomeState& state, std::uint32_t list, std::uint64_t index) {
    const auto pick = [index](const auto& rows, auto entry_of) -> std::optional<VideoEntry> {
        // The index is unsigned, so this one test is enough: with 8 rows, 7 is the last valid
        // index and 8 gives none.
        if (index >= rows.size()) return std::nullopt;
        return entry_of(rows[index]);
    };
    const auto entry = [](const auto& row) { return row.entry; };
    const auto self = [](const VideoEntry& row) { return row; };
    // The number comes from a callback and may match no enumerator; 0 or 9, for example, passes
    // through the switch to the empty result.
    switch (static_cast<HomeList>(list)) {
        case HomeList::Resume:
            return pick(state.resume_rows, entry);
        case HomeList::News:
            return pick(state.news_rows, entry);
        case HomeList::Suggestions:
            return pick(state.suggestion_rows, self);
        case HomeList::Latest:
            return pick(state.latest_rows, entry);
        case HomeList::Live:
            return pick(state.live_rows, self);
    }
    return std::nullopt;
}

bool is_home_or_subscriptions_page(const MainWindow& window) {
    return window.current_page() == Page::Home || window.current_page() == Page::Subscriptions;
}

void register_home_thumbnails(const HomeState& state, const MainWindow& window, const HomeThumbnails& thumbnails) {
    // Calling an empty std::function would throw.
    if (!thumbnails.show_rows) return;
    std::vector<VideoEntry> rows;
    if (window.current_page() == Page::Home) {
        for (const HistoryEntry& row : state.resume_rows) rows.push_back(row.entry);
        for (const FeedRow& row : state.news_rows) rows.push_back(row.entry);
        rows.insert(rows.end(), state.suggestion_rows.begin(), state.suggestion_rows.end());
    } else if (window.current_page() == Page::Subscriptions) {
        rows = state.live_rows;
        for (const FeedRow& row : state.latest_rows) rows.push_back(row.entry);
    }
    thumbnails.show_rows(std::move(rows));
}

int clamped_count(std::int64_t count) {
    // Clamped before the cast, which could otherwise change the value: -3 becomes 0, and
    // 3000000000 becomes 2147483647.
    return static_cast<int>(std::clamp<std::int64_t>(count, 0, std::numeric_limits<int>::max()));
}

}  // namespace brisquelle
