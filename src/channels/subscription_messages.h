/*
 * Defines the messages as two variants, so that one queue each way carries several kinds of work.
 * Both follow requests are answered by Follow and RefreshChannel by ChannelMetadata; the other
 * kinds have a reply of matching name. Failures travel inside `outcome`, so a request that fails
 * still has a reply to send.
 */
#pragma once
// The requests the UI thread sends to "subscriptions" and the replies it gets back.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/video_entry.h"
#include "channels/channel_address.h"
#include "channels/channel_lookup.h"
#include "library/subscriptions.h"
#include "platform/result.h"
#include "tools/thumbnails/thumbnail_types.h"

namespace brisquelle {

using ChannelLogo = DecodedImage;  // RGBA, 4 bytes a pixel

namespace subscription_request {
struct ChannelPage {
    SubscriptionRow channel;
    // Copied unchanged into the reply, so the receiver can tell an answer to an earlier request
    // from the current one.
    std::uint64_t generation = 0;
    std::uint64_t start = 1;  // 1-based position of the first video wanted
};
struct FollowAddress {
    ChannelAddress address;
};
// The video's own channel id is used when valid; otherwise the channel is looked up through the
// video's id.
struct FollowVideoChannel {
    VideoEntry video;
};
struct LatestVideos {
    SubscriptionRow channel;
    std::uint64_t generation = 0;
};
struct FetchLogo {
    SubscriptionRow channel;
};
struct RefreshChannel {
    SubscriptionRow channel;
};
}  // namespace subscription_request

using SubscriptionRequest =
    std::variant<subscription_request::ChannelPage, subscription_request::FollowAddress,
                 subscription_request::FollowVideoChannel, subscription_request::LatestVideos,
                 subscription_request::FetchLogo, subscription_request::RefreshChannel>;

struct ChannelPageVideos {
    // Empty when the listing showed nothing beyond this page; after a full page from 1 with more
    // to come, it is 13.
    std::optional<std::uint64_t> next_start;
    std::vector<VideoEntry> videos;  // at most 12
};
struct FollowedChannel {
    ChannelIdentity identity;
    std::optional<std::string> video_id;  // the video a follow from a video came from
};

namespace subscription_reply {
struct ChannelPage {
    std::uint64_t generation = 0;
    std::uint64_t start = 0;
    std::string channel_id;
    // Starts as an error, so a reply left unfilled reads as a failure and not as an empty page.
    Result<ChannelPageVideos> outcome = Error{};
};
// Carries no generation, and a failed one names neither address nor video: only the order of
// replies ties it to its request.
struct Follow {
    Result<FollowedChannel> outcome = Error{};
};
struct ChannelMetadata {
    std::string channel_id;
    Result<ChannelIdentity> outcome = Error{};
};
struct LatestVideos {
    std::uint64_t generation = 0;
    std::string channel_id;
    Result<std::vector<VideoEntry>> outcome = Error{};
};
struct Logo {
    std::string channel_id;
    Result<ChannelLogo> outcome = Error{};
};
}  // namespace subscription_reply

using SubscriptionReply = std::variant<subscription_reply::ChannelPage, subscription_reply::Follow,
                                       subscription_reply::ChannelMetadata, subscription_reply::LatestVideos,
                                       subscription_reply::Logo>;

}  // namespace brisquelle
