/*
 * Fills the suggestions by running a queue of search queries one after the other.
 * start_home_suggestions builds the queue once and starts the first search; take_suggestion_result
 * merges each outcome and starts the next, until enough rows are there or the queue is empty. The
 * window's busy flag is raised while a search runs.
 */
#include "core/controllers/home_page.h"
#include "core/main_window/main_window.h"

namespace brisquelle {
namespace {

constexpr std::size_t kHistoryQueries = 3;
// A threshold for starting another search, not a cap: 20 rows still start one, and its 12 results
// can bring the list to 32.
constexpr std::size_t kSuggestionTarget = 24;
constexpr const char* kTopics[] = {"tendances", "musique", "actualités", "documentaires"};

}  // namespace

void spawn_home_discover_worker(const HomeContext& home) {
    HomeState& state = home.state;
    if (state.suggestion_queries.empty()) {
        home.window.set_home_suggestions_busy(false);
        return;
    }
    std::string query = std::move(state.suggestion_queries.front());
    state.suggestion_queries.pop_front();
    home.window.set_home_suggestions_busy(true);
    if (!state.suggestion_search || !state.suggestions.spawn(state.suggestion_search, std::move(query))) {
        // A search that did not start sends no result, so nothing else would lower the flag.
        home.window.set_home_suggestions_busy(false);
    }
}

void take_suggestion_result(const HomeContext& home) {
    HomeState& state = home.state;
    std::optional<SuggestionResult> result = state.suggestions.results().try_receive();
    if (!result) return;
    home.window.set_home_suggestions_busy(false);
    // A failed search adds no rows, but the next query is still tried below.
    if (*result) {
        std::unordered_set<std::string> taken;
        for (const VideoEntry& entry : state.suggestion_rows) taken.insert(entry.id);
        const std::size_t before = state.suggestion_rows.size();
        for (VideoEntry& entry : **result) {
            // insert refuses an id already shown or repeated within this result. It copies the id
            // before the entry is moved away.
            if (taken.insert(entry.id).second) state.suggestion_rows.push_back(std::move(entry));
        }
        if (state.suggestion_rows.size() > before) {
            VideoItemModel& model = *home.window.home_discover_list();
            const std::size_t shown = model.rows().size();
            // Only the rows the model lacks are appended: with 12 shown and 20 in the state, the
            // last 8. A model holding more rows than the state is rebuilt whole.
            if (shown <= state.suggestion_rows.size()) {
                std::vector<VideoEntry> added(state.suggestion_rows.begin() + static_cast<std::ptrdiff_t>(shown),
                                              state.suggestion_rows.end());
                model.append_rows(video_items_from_entries(added, home.thumbnails.picture, &home.library));
            } else {
                model.replace_rows(
                    video_items_from_entries(state.suggestion_rows, home.thumbnails.picture, &home.library));
            }
            register_home_thumbnails(state, home.window, home.thumbnails);
        }
    }
    if (state.suggestion_rows.size() < kSuggestionTarget) spawn_home_discover_worker(home);
}

void start_home_suggestions(const HomeContext& home) {
    HomeState& state = home.state;
    if (state.suggestions_started || home.window.current_page() != Page::Home ||
        !home.window.home_discover_enabled()) {
        return;
    }
    // Set only after the checks, so calls can be repeated until the home page is open and
    // suggestions are enabled. The resume rows are read just this once and must be loaded by then.
    state.suggestions_started = true;
    std::deque<std::string> queries;
    for (const HistoryEntry& row : state.resume_rows) {
        if (queries.size() == kHistoryQueries) break;
        const std::string& name = row.entry.channel;
        // Channels A, A, an empty name, B, C, D give the queries A, B, C. The four topics follow,
        // so an empty history starts with the first topic.
        if (name.empty() || std::find(queries.begin(), queries.end(), name) != queries.end()) continue;
        queries.push_back(name);
    }
    for (const char* topic : kTopics) queries.emplace_back(topic);
    state.suggestion_queries = std::move(queries);
    spawn_home_discover_worker(home);
}

}  // namespace brisquelle
