#pragma once
// Searches from the UI thread: the search box, the discover chips, the row "Afficher plus de résultats", the
// results as they arrive and the 55 s watchdog. A new query empties the result grid while it runs; a larger count
// of the same query keeps the rows until its results replace them. UI thread.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/video_entry.h"
#include "core/controllers/run_context.h"
#include "core/controllers/up_next.h"

namespace brisquelle {

class VideoGrid;

inline constexpr std::uint64_t kSearchPageSize = 24;

// The running search, if any.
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

class SearchController {
public:
    SearchController(const RunContext& run, VideoGrid& grid, SuggestionsJob search)
        : run_(run), grid_(grid), search_(std::move(search)) {}

    void wire_callbacks();
    // The 1 s watchdog: a search that ran 55 s is given up.
    void watchdog_tick();
    void apply_done(SearchDone done);

    const SearchState& state() const { return state_; }
    const LastSearch& last_search() const { return last_search_; }
    // What the page "Recherche" shows again when it is opened.
    const LastResults& last_results() const { return last_results_; }

private:
    enum class SearchRows { Cleared, Kept };
    void on_search_requested(const QString& text);
    void on_discover_chip(int index);
    void on_search_with_count();
    bool start_search(const std::string& query, std::uint64_t count, SearchRows rows);

    const RunContext& run_;
    VideoGrid& grid_;
    SuggestionsJob search_;
    SearchState state_;
    LastSearch last_search_;
    LastResults last_results_;
};

}  // namespace brisquelle
