#pragma once
// The channel pages' place in the application run: the subscriptions and home page controllers start here,
// run on every UI tick (subscriptions first, then home) and stop at shutdown; the watch page reaches a
// channel's videos, a video's channel subscription and the home lists' rows through it. UI thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/video_entry.h"
#include "library/position_saver.h"
#include "library/queries.h"
#include "platform/clock.h"

namespace brisquelle {

class MainWindow;
class ThumbnailBook;
class LibraryConnection;
class SubscriptionsController;
class HomeController;
class VideoGrid;
struct SubscriptionsContext;
struct HomeThumbnails;

// What the channel controllers share with the rest of the run. Every pointer outlives the pages' run.
struct ChannelPagesContext {
    MainWindow* window = nullptr;
    const LibraryConnection* library = nullptr;
    PositionSaverHandle* writer = nullptr;       // the library writer
    ThumbnailBook* thumbnails = nullptr;
    std::filesystem::path library_path;          // for the feed worker's own connections
    const Clock* clock = &SteadyClock::instance();
    VideoGrid* grid = nullptr;                   // the entries behind `video_list`
    const std::optional<VideoEntry>* current_video = nullptr;
    std::function<bool()> guard;                 // whether a callback may act now
    // Opens a video of a home list from `start` seconds, its following rows as the up-next list.
    std::function<void(VideoEntry entry, std::vector<VideoEntry> up_next, double start)> play;
};

// UI thread.
class ChannelPages {
public:
    ChannelPages();
    ~ChannelPages();
    ChannelPages(const ChannelPages&) = delete;
    ChannelPages& operator=(const ChannelPages&) = delete;

    // Starts the channel workers, fills the subscriptions and home pages and wires their callbacks.
    [[nodiscard]] Status start(ChannelPagesContext context);
    // One pass of the subscriptions page controller, then of the home page controller.
    void tick(const std::optional<VideoEntry>& current_video);
    // Stops and joins the channel workers: the home side first, then the subscriptions worker.
    void shutdown();

    // The row `index` of home list `kind` (1 to 5).
    std::optional<VideoEntry> home_row_at(int kind, int index) const;
    // Shows the videos of one channel on the page "Vidéos des abonnements".
    void open_channel_videos(const SubscriptionRow& channel);
    // Follows or stops following the channel of a video.
    void toggle_video_channel_subscription(const VideoEntry& entry);
    // The library changed: the home lists are reloaded at the next pass.
    void forget_data_version();
    // The outcome of a follow, an unfollow, a channel's details or the feed's seen marks, from the library writer.
    void apply_write_done(const WriteDone& done);

private:
    void wire_callbacks();
    void play_home(std::uint32_t list, int index, double start);
    void mark_all_seen();
    SubscriptionsContext subscriptions(const VideoEntry* current_video) const;
    HomeThumbnails home_thumbnails() const;
    bool ready() const;

    ChannelPagesContext context_;
    std::unique_ptr<SubscriptionsController> subscriptions_;
    std::unique_ptr<HomeController> home_;
};

}  // namespace brisquelle
