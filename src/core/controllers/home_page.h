#pragma once
// The home page side of the channels, on the UI thread: the home lists, the live section, the feed refresh
// schedule and seen marks, the suggestions, and the per-tick controller that moves them.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/controllers/home_state.h"
#include "library/database.h"

namespace brisquelle {

class MainWindow;

// What every home operation works with. UI thread.
struct HomeContext {
    HomeState& state;
    MainWindow& window;
    const LibraryConnection& library;
    const HomeThumbnails& thumbnails;
};

// Home lists.
[[nodiscard]] Status load_home_lists(const HomeContext& home);
struct HomePlay {
    VideoEntry entry;
    std::vector<VideoEntry> up_next;  // at most the 15 rows after it
};
// The video a tile click opens and its up-next rows; none for a negative index or a row that is gone.
std::optional<HomePlay> play_home_item(const HomeState& state, std::uint32_t list, int index);
// The start position of a click on a home tile (`from_news` false: the resume list).
double home_item_start(const HomeState& state, bool from_news, int index);

// Live section.
void start_live_check(const HomeContext& home, bool manual);
void refresh_live_section(const HomeContext& home);

// Feed refresh schedule and seen marks.
void start_feed_refresh(const HomeContext& home, bool manual);
void send_next_feed_refresh_job(const HomeContext& home);
void on_home_refresh_clicked(const HomeContext& home);
// The outcome of marking every feed item seen: the home lists read again, or the notice says why not.
void apply_feed_marked_seen(const HomeContext& home, const Status& marked);

// Suggestions.
void spawn_home_discover_worker(const HomeContext& home);
void take_suggestion_result(const HomeContext& home);
void start_home_suggestions(const HomeContext& home);

// One pass of the 16 ms tick, after the subscriptions page.
void update_home_page(const HomeContext& home);

}  // namespace brisquelle
