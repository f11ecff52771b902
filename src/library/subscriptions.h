#pragma once
// The followed channels and their feed cache: subscriptions, feed checks, baselines, marks and cached items.
// Stateless query functions that run on the thread owning the connection.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/video_entry.h"
#include "library/database.h"

namespace brisquelle {

// One followed channel as stored.
struct SubscriptionRow {
    std::string id;    // "UC" and 22 characters
    std::string name;
    std::string logo;  // logo URL, may be empty

    friend bool operator==(const SubscriptionRow&, const SubscriptionRow&) = default;
};

// One video of a channel feed.
struct FeedItem {
    VideoEntry entry;
    std::int64_t published = 0;  // Unix seconds, at least 1

    friend bool operator==(const FeedItem&, const FeedItem&) = default;
};

Result<bool> subscription_exists(const LibraryConnection& db, std::string_view channel_id);
// Follows the channel, or renames it and takes its logo (an empty logo keeps the stored one), and links the video
// it was followed from to it, in one transaction.
Status store_subscription(const LibraryConnection& db, const SubscriptionRow& channel,
                          const std::optional<std::string>& video_id);
// Stops following the channel: the schema's cascade removes its items, marks, baseline and checks.
Status remove_subscription(const LibraryConnection& db, std::string_view channel_id);
// The channel's name and logo (an empty logo keeps the stored one); false when no row was changed (the channel is
// not followed).
Result<bool> update_subscription_details(const LibraryConnection& db, const SubscriptionRow& channel);
// Most recently followed first.
Result<std::vector<SubscriptionRow>> list_subscriptions(const LibraryConnection& db);
// Rows of a statement whose columns are id, name, logo; a row that does not read is left out.
Result<std::vector<SubscriptionRow>> map_subscription_rows(Statement& statement);
Result<std::int64_t> count_unseen_subscription_items(const LibraryConnection& db);

// The channels whose feed is due at `now`: never attempted, or attempted at least 60 s (manual) or 3600 s
// (automatic) ago; never attempted first, then oldest attempts, then most recently followed.
Result<std::vector<SubscriptionRow>> list_due_feed_channels(const LibraryConnection& db, std::int64_t now,
                                                           bool manual);

Result<std::int64_t> read_channel_baseline(const LibraryConnection& db, std::string_view channel_id);
// Keeps the channel's 100 newest items (publication time descending, then video id).
Status trim_channel_feed_items(const LibraryConnection& db, std::string_view channel_id);

// Records a download attempt at once (outside any transaction); nothing for a channel no longer followed.
Status record_feed_attempt(const LibraryConnection& db, std::string_view channel_id, std::int64_t attempted);

enum class FeedStore { Stored, ChannelGone };

// Stores one read feed in one immediate transaction: baseline (once), announced marks up to it, items not later
// than `now` with their marks, the success time, and the trims. The channel is checked inside the transaction:
// one unfollowed meanwhile is left alone (ChannelGone) rather than failing on its foreign keys.
Result<FeedStore> store_feed_items(const LibraryConnection& db, std::string_view channel_id,
                                   const std::vector<FeedItem>& items, std::int64_t now);

// Marks every cached item, and the marks of cached videos, as announced, in one transaction.
Status mark_all_feed_items_announced(const LibraryConnection& db);

}  // namespace brisquelle
