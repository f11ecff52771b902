#pragma once
// The channel pages' place in the application run: the subscriptions and home page controllers start here,
// run on every UI tick (subscriptions first, then home) and stop at shutdown; the watch page reaches a
// channel's videos, a video's channel subscription and the home lists' rows through it. UI thread.

#include <optional>

#include "base/video_entry.h"
#include "core/library/queries.h"

namespace brisquelle {

class MainWindow;
class ThumbnailBook;
class LibraryConnection;

// What the channel controllers share with the rest of the run.
struct ChannelPagesContext {
    MainWindow* window = nullptr;
    const LibraryConnection* library = nullptr;
    ThumbnailBook* thumbnails = nullptr;
};

// UI thread.
class ChannelPages {
public:
    // Starts the channel workers, fills the subscriptions and home pages and wires their callbacks.
    [[nodiscard]] Status start(const ChannelPagesContext& context);
    // One pass of the subscriptions page controller, then of the home page controller.
    void tick(const std::optional<VideoEntry>& current_video);
    // Stops and joins the channel workers.
    void shutdown();

    // The row `index` of home list `kind` (1 to 5).
    std::optional<VideoEntry> home_row_at(int kind, int index) const;
    // Shows the videos of one channel on the page "Vidéos des abonnements".
    void open_channel_videos(const SubscriptionRow& channel);
    // Follows or stops following the channel of a video.
    void toggle_video_channel_subscription(const VideoEntry& entry);
    // The library changed: the home lists are reloaded at the next pass.
    void forget_data_version();
};

}  // namespace brisquelle
