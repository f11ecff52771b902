#include "core/channel_pages.h"

namespace brisquelle {

// The channel controllers are not part of the run yet: each operation leaves the window as it is.

Status ChannelPages::start(const ChannelPagesContext&) { return {}; }

void ChannelPages::tick(const std::optional<VideoEntry>&) {}

void ChannelPages::shutdown() {}

std::optional<VideoEntry> ChannelPages::home_row_at(int, int) const { return std::nullopt; }

void ChannelPages::open_channel_videos(const SubscriptionRow&) {}

void ChannelPages::toggle_video_channel_subscription(const VideoEntry&) {}

void ChannelPages::forget_data_version() {}

}  // namespace brisquelle
