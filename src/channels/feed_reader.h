#pragma once
// The reader of one followed channel's Atom feed: at most 30 items, or one French sentence and no item.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/video_entry.h"
#include "library/subscriptions.h"
#include "platform/result.h"

namespace brisquelle {

inline constexpr std::size_t kFeedMaxBytes = 1'048'576;
inline constexpr std::size_t kFeedMaxEntries = 30;
inline constexpr std::string_view kFeedTooLarge = "Flux de chaîne trop volumineux";

inline constexpr std::string_view kAtomNamespace = "http://www.w3.org/2005/Atom";
inline constexpr std::string_view kSiteFeedNamespace = "http://www.youtube.com/xml/schemas/2015";
inline constexpr std::string_view kMediaNamespace = "http://search.yahoo.com/mrss/";

// An RFC 3339 date-time as whole Unix seconds (the fraction dropped); nullopt when malformed or impossible.
std::optional<std::int64_t> parse_rfc3339_seconds(std::string_view text);

// Newest first, equal times by video id. Pure; thread-safe.
[[nodiscard]] Result<std::vector<FeedItem>> parse_channel_feed(std::string_view body, const SubscriptionRow& channel);

}  // namespace brisquelle
