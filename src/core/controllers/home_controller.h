#pragma once
// The home side as one object for the application run: it starts "subscription-news" and "subscription-live",
// holds the HomeState, and offers the tick step and the home callbacks.
//
// Start-up: HomeController::start(...) after the window and the UI library connection exist, then load() once (its
// error is a start-up error). Tick: update(...) after the subscriptions page controller. Shutdown: release the
// object: the suggestion threads are cancelled and joined, then the feed and live workers are stopped and joined.

#include <filesystem>
#include <memory>

#include "channels/feed_refresh.h"
#include "channels/live_check.h"
#include "core/controllers/home_page.h"

namespace brisquelle {

// UI thread (owner).
class HomeController {
public:
    struct Setup {
        std::filesystem::path library;  // for the feed worker's own connections
        const Clock* clock = &SteadyClock::instance();
        UnixSecondsSource unix_now = unix_seconds_now;
        SuggestionSearch search;  // empty: the site search through yt-dlp
    };
    [[nodiscard]] static Result<std::unique_ptr<HomeController>> start(Setup setup);
    ~HomeController();

    HomeState& state() { return *state_; }
    HomeContext context(MainWindow& window, const LibraryConnection& library, const HomeThumbnails& thumbnails) {
        return HomeContext{*state_, window, library, thumbnails};
    }
    [[nodiscard]] Status load(MainWindow& window, const LibraryConnection& library, const HomeThumbnails& thumbnails) {
        return load_home_lists(context(window, library, thumbnails));
    }
    void update(MainWindow& window, const LibraryConnection& library, const HomeThumbnails& thumbnails) {
        update_home_page(context(window, library, thumbnails));
    }

private:
    HomeController() = default;
    std::unique_ptr<FeedRefreshWorker> feed_worker_;
    std::unique_ptr<LiveCheckWorker> live_worker_;
    std::unique_ptr<HomeState> state_;  // released first: its suggestion threads end before the workers
};

// The site search for suggestions.
Result<std::vector<VideoEntry>> search_suggestions(const std::string& query, std::uint64_t count,
                                                   const CancelFlag* cancel);

}  // namespace brisquelle
