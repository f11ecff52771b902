#pragma once
// The subscriptions side of the channels, on the UI thread: the followed channels list, the page "Vidéos des
// abonnements", the follow actions, and the per-tick controller that applies the worker's replies. The follows,
// unfollows and channel details are stored by the library writer; their outcomes come back through ChannelPages.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QImage>

#include "channels/subscriptions_worker.h"
#include "library/database.h"
#include "library/position_saver.h"
#include "library/subscriptions.h"
#include "core/rows/video_rows.h"

namespace brisquelle {

class MainWindow;
class VideoGrid;

// UI thread. The worker's queues belong to its owner (SubscriptionsController); this record keeps what the
// pages and the tick share.
struct SubscriptionsPageState {
    SubscriptionsPageState(SubscriptionRequestQueue& requests, SubscriptionReplyQueue& replies)
        : requests(requests), replies(replies) {}

    SubscriptionRequestQueue& requests;
    SubscriptionReplyQueue& replies;
    std::optional<std::uint64_t> next_page_start;
    std::deque<SubscriptionRow> page_queue;
    std::vector<VideoEntry> page_videos;
    std::unordered_set<std::string> page_ids;  // the ids of page_videos
    std::optional<SubscriptionRow> selected_channel;
    std::unordered_set<std::string> unfollowed_ids;
    // The unfollows not yet written (shown as done), with the serial number of the last write of each channel.
    std::unordered_map<std::string, std::uint64_t> unfollow_pending;
    bool follow_already = false;  // the follow whose write waits is of a channel followed already
    std::unordered_map<std::string, QImage> logo_images;
    std::unordered_set<std::string> logo_requested;
    std::unordered_set<std::string> metadata_requested;
    std::uint64_t page_generation = 0;
    std::uint64_t unavailable_count = 0;
    std::uint64_t consulted_count = 0;
    bool page_request_in_flight = false;
    bool page_opened = false;
    bool follow_in_flight = false;
    bool logo_in_flight = false;
    bool logo_pass_pending = true;
    bool metadata_in_flight = false;
};

// What every subscriptions operation works with. UI thread.
struct SubscriptionsContext {
    SubscriptionsPageState& state;
    MainWindow& window;
    const LibraryConnection& library;
    PositionSaverHandle& writer;              // the library writer
    VideoGrid& grid;                          // the entries behind `video_list`
    const VideoEntry* current_video;          // the video open in the player, or null
};

[[nodiscard]] Status submit(SubscriptionsPageState& state, SubscriptionRequest request);

// Followed channels list.
void reload_subscriptions_list(const SubscriptionsContext& page);
void sync_subscription_rows(const SubscriptionsContext& page);
// A channel's logo has arrived: every shown video row of that channel takes it in place, and the watch page's
// channel row when it shows that channel (the followed channels list follows sync_subscription_rows).
void show_channel_logo(const SubscriptionsContext& page, const std::string& channel_id, const QImage& logo);
void on_unsubscribe_channel(const SubscriptionsContext& page, const std::string& channel_id);
// Whether the window shows the channel of the entry, as video_channel_id gives it, as followed: a valid id that is
// followed and not being unfollowed.
bool followed_shown(const SubscriptionsContext& page, const VideoEntry& entry);

// "Vidéos des abonnements".
void open_subscription_videos_page(const SubscriptionsContext& page, std::optional<SubscriptionRow> channel);
void on_view_channel_videos(const SubscriptionsContext& page, const std::string& channel_id);
void on_load_more_channel_videos(const SubscriptionsContext& page);
// The page for a video's channel (`item_channel_requested` with the row's entry, `watch_channel_requested` with the
// current video); a video whose channel is unknown opens nothing.
void open_channel_of_video(const SubscriptionsContext& page, const VideoEntry& entry);
std::optional<std::string> submit_next_page_request(SubscriptionsPageState& state);
void apply_channel_page_reply(const SubscriptionsContext& page, subscription_reply::ChannelPage reply);
void apply_latest_videos_reply(const SubscriptionsContext& page, subscription_reply::LatestVideos reply);

// Follow actions.
void on_follow_channel_submitted(const SubscriptionsContext& page, const std::string& address);
void toggle_video_channel_subscription(const SubscriptionsContext& page, VideoEntry entry);
void on_toggle_result_channel(const SubscriptionsContext& page, int index);
void on_toggle_watch_channel(const SubscriptionsContext& page);

// The tick: the logo pass, then at most one reply.
void run_logo_pass(const SubscriptionsContext& page);
void apply_follow_reply(const SubscriptionsContext& page, subscription_reply::Follow reply);
void apply_metadata_reply(const SubscriptionsContext& page, subscription_reply::ChannelMetadata reply);
// The library writer's outcomes: a follow stored (or not: the notice says why), an unfollow (one that failed shows
// the channel again), a channel's details.
void apply_follow_written(const SubscriptionsContext& page, const WriteDone& done);
void apply_unfollow_written(const SubscriptionsContext& page, const WriteDone& done);
void apply_channel_details_written(const SubscriptionsContext& page, const WriteDone& done);
void apply_logo_reply(const SubscriptionsContext& page, subscription_reply::Logo reply);
void update_subscriptions_page(const SubscriptionsContext& page);

// UI thread (owner). Start-up: starts "subscriptions" ("Thread abonnements : " and the system's text when it
// cannot). Tick: update(context) before the home controller. Shutdown: release it; the worker is stopped (its child killed) and joined, then the queues go.
class SubscriptionsController {
public:
    [[nodiscard]] static Result<std::unique_ptr<SubscriptionsController>> start(std::filesystem::path logo_folder);
    SubscriptionsPageState& state() { return state_; }

private:
    explicit SubscriptionsController(std::unique_ptr<SubscriptionsWorker> worker)
        : worker_(std::move(worker)), state_(worker_->requests(), worker_->replies()) {}
    std::unique_ptr<SubscriptionsWorker> worker_;
    SubscriptionsPageState state_;
};

}  // namespace brisquelle
