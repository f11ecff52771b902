/*
 * Keeps the followed channels and a bounded cache of their feed items in SQLite. store_feed_items
 * takes one channel's fetched items, fixes the channel's baseline date, stores each item through
 * store_item and then cuts the cache. The seen and announced flags live in subscription_marks as
 * well as in subscription_items; the cuts delete only items, so a video that leaves the cache and
 * comes back gets its flags from its mark. record_feed_attempt has to come before store_feed_items
 * for a channel's first check, as it creates the row in which success is noted.
 */
#include "library/subscriptions.h"

#include <initializer_list>
#include <utility>

#include "base/text.h"
#include "library/queries.h"

namespace brisquelle {
namespace {

// One statement with the text ?1 and, when given, the number ?2.
Status run_with(const LibraryConnection& db, std::string_view sql, std::string_view text,
                std::optional<std::int64_t> number = std::nullopt) {
    Result<Statement> statement = Statement::prepare(db, sql);
    if (!statement) return std::move(statement).error();
    if (Status bound = statement->bind_text(1, text); !bound) return bound;
    // Without a number, ?2 stays unbound and SQLite reads it as NULL, so such a statement should
    // not use it.
    if (number) {
        if (Status bound = statement->bind_int(2, *number); !bound) return bound;
    }
    return statement->run();
}

// One statement with the texts ?1, ?2, … in order.
Status run_with_texts(const LibraryConnection& db, std::string_view sql,
                      std::initializer_list<std::string_view> texts) {
    Result<Statement> statement = Statement::prepare(db, sql);
    if (!statement) return std::move(statement).error();
    // SQLite numbers parameters from 1, so the order of the texts is the order of ?1, ?2 and so
    // on.
    int index = 1;
    for (const std::string_view text : texts) {
        if (Status bound = statement->bind_text(index++, text); !bound) return bound;
    }
    return statement->run();
}

// Stores one item in three steps whose order matters: the video first, because subscription_items
// refers to it, then the mark, then the cached row, which copies its flags from the mark. It opens
// no transaction of its own; store_feed_items holds one around all its items.
Status store_item(const LibraryConnection& db, std::string_view channel_id, const FeedItem& item,
                  std::int64_t baseline, std::int64_t now) {
    if (Status stored = upsert_video(db, item.entry); !stored) return stored;
    // A new mark starts as seen when the video is already in the history. DO NOTHING keeps the
    // flags of a video that was marked before.
    Result<Statement> mark = Statement::prepare(
        db,
        "INSERT INTO subscription_marks(video_id,channel_id,seen,announced) VALUES(?1,?2,EXISTS(SELECT 1 FROM "
        "history WHERE id=?1),?3) ON CONFLICT(video_id) DO NOTHING");
    if (!mark) return std::move(mark).error();
    if (Status bound = mark->bind_text(1, item.entry.id); !bound) return bound;
    if (Status bound = mark->bind_text(2, channel_id); !bound) return bound;
    // With a baseline of 1000, an item published at 1000 starts as announced and one published at
    // 1001 does not.
    if (Status bound = mark->bind_int(3, item.published <= baseline ? 1 : 0); !bound) return bound;
    if (Status written = mark->run(); !written) return written;

    // The SELECT finds no row when the video's mark belongs to another channel, so nothing is
    // inserted and the video stays with the channel that had it first. For an item already cached
    // only the date changes; detected, seen and announced are kept.
    Result<Statement> cached = Statement::prepare(
        db,
        "INSERT INTO subscription_items(video_id,channel_id,published,detected,seen,announced) SELECT "
        "?1,?2,?3,?4,seen,announced FROM subscription_marks WHERE video_id=?1 AND channel_id=?2 ON "
        "CONFLICT(video_id) DO UPDATE SET published=excluded.published WHERE "
        "subscription_items.channel_id=excluded.channel_id");
    if (!cached) return std::move(cached).error();
    if (Status bound = cached->bind_text(1, item.entry.id); !bound) return bound;
    if (Status bound = cached->bind_text(2, channel_id); !bound) return bound;
    if (Status bound = cached->bind_int(3, item.published); !bound) return bound;
    if (Status bound = cached->bind_int(4, now); !bound) return bound;
    return cached->run();
}

}  // namespace

Result<bool> subscription_exists(const LibraryConnection& db, std::string_view channel_id) {
    return query_flag(db, "SELECT EXISTS(SELECT 1 FROM subscriptions WHERE id=?1)", channel_id);
}

// Follows a channel or refreshes one already followed, and links the given video to it in the same
// transaction. The conflict clause updates the row in place: replacing it would delete the old
// row, and the cascades would take its items, marks and baseline along. The added date is not
// touched, so the channel keeps its place in the list, and an empty logo keeps the stored one.
Status store_subscription(const LibraryConnection& db, const SubscriptionRow& channel,
                          const std::optional<std::string>& video_id) {
    Result<Transaction> transaction = Transaction::begin_immediate(db);
    if (!transaction) return std::move(transaction).error();
    if (Status stored = run_with_texts(db,
                                       "INSERT INTO subscriptions(id,name,logo) VALUES(?1,?2,?3) ON CONFLICT(id) DO "
                                       "UPDATE SET name=excluded.name,logo=CASE WHEN excluded.logo='' THEN "
                                       "subscriptions.logo ELSE excluded.logo END",
                                       {channel.id, channel.name, channel.logo});
        !stored) {
        return stored;
    }
    if (video_id) {
        if (Status linked = run_with_texts(db,
                                           "INSERT INTO video_channels VALUES(?1,?2) ON CONFLICT(video_id) DO UPDATE "
                                           "SET channel_id=excluded.channel_id",
                                           {*video_id, channel.id});
            !linked) {
            return linked;
        }
    }
    return transaction->commit();
}

// The foreign keys cascade, so this also removes the channel's items, marks, baseline and feed
// check. Rows in video_channels have no such reference and stay.
Status remove_subscription(const LibraryConnection& db, std::string_view channel_id) {
    return run_with_texts(db, "DELETE FROM subscriptions WHERE id=?1", {channel_id});
}

Result<bool> update_subscription_details(const LibraryConnection& db, const SubscriptionRow& channel) {
    if (Status updated = run_with_texts(db,
                                        "UPDATE subscriptions SET name=?2,logo=CASE WHEN ?3='' THEN logo ELSE ?3 END "
                                        "WHERE id=?1",
                                        {channel.id, channel.name, channel.logo});
        !updated) {
        return std::move(updated).error();
    }
    // SQLite counts the rows matched by the UPDATE even when their values stay the same, so false
    // means that the channel is not followed. The counter must be read before another write runs
    // on this connection.
    return sqlite3_changes64(db.get()) > 0;
}

Result<std::vector<SubscriptionRow>> list_subscriptions(const LibraryConnection& db) {
    // The added date is in whole seconds, so rowid settles the order of channels followed within
    // the same second.
    Result<Statement> query = Statement::prepare(db, "SELECT id,name,logo FROM subscriptions ORDER BY added DESC,rowid DESC");
    if (!query) return std::move(query).error();
    return map_subscription_rows(*query);
}

// Expects the columns id, name and logo, in that order; list_subscriptions and
// list_due_feed_channels both select them so.
Result<std::vector<SubscriptionRow>> map_subscription_rows(Statement& statement) {
    return collect_readable_rows<SubscriptionRow>(statement, [](const Statement& row) -> Result<SubscriptionRow> {
        SubscriptionRow subscription;
        std::string* fields[] = {&subscription.id, &subscription.name, &subscription.logo};
        for (int column = 0; column < 3; ++column) {
            Result<std::string> text = row.column_text(column);
            if (!text) return std::move(text).error();
            *fields[column] = std::move(text).value();
        }
        // store_subscription writes the name as it was given, so outside_text is applied on
        // reading.
        subscription.name = outside_text(subscription.name, kChannelNameMaxCharacters);
        return subscription;
    });
}

// An item counts only while both flags are 0, so announcing it is enough to take it out of the
// count. An empty cache gives 0, since count(*) yields a row in that case too.
Result<std::int64_t> count_unseen_subscription_items(const LibraryConnection& db) {
    Result<Statement> query =
        Statement::prepare(db, "SELECT count(*) FROM subscription_items WHERE seen=0 AND announced=0");
    if (!query) return std::move(query).error();
    if (Status stepped = query->step_to_row(); !stepped) return std::move(stepped).error();
    return query->column_int(0);
}

Result<std::vector<SubscriptionRow>> list_due_feed_channels(const LibraryConnection& db, std::int64_t now,
                                                           bool manual) {
    // The wait runs from the last attempt, successful or not: 60 seconds for a manual check, 3600
    // otherwise. At now = 10000 a manual check takes channels attempted at 9940 or before, an
    // automatic one those at 6400 or before. The LEFT JOIN keeps channels that were never
    // attempted; they are always due and sort as 0, ahead of the others.
    Result<Statement> query = Statement::prepare(
        db,
        "SELECT s.id,s.name,s.logo FROM subscriptions s LEFT JOIN feed_checks f ON f.channel_id=s.id WHERE "
        "f.attempted IS NULL OR (?2 AND f.attempted<=?1-60) OR (NOT ?2 AND f.attempted<=?1-3600) ORDER BY "
        "COALESCE(f.attempted,0),s.added DESC");
    if (!query) return std::move(query).error();
    if (Status bound = query->bind_int(1, now); !bound) return std::move(bound).error();
    if (Status bound = query->bind_int(2, manual ? 1 : 0); !bound) return std::move(bound).error();
    return map_subscription_rows(*query);
}

Result<std::int64_t> read_channel_baseline(const LibraryConnection& db, std::string_view channel_id) {
    Result<Statement> query = Statement::prepare(db, "SELECT published FROM subscription_baselines WHERE channel_id=?1");
    if (!query) return std::move(query).error();
    if (Status bound = query->bind_text(1, channel_id); !bound) return std::move(bound).error();
    if (Status stepped = query->step_to_row(); !stepped) return std::move(stepped).error();
    return query->column_int(0);
}

// Keeps the channel's 100 newest items. The video id breaks ties in the date, so the same rows are
// kept whichever way SQLite walks the table.
Status trim_channel_feed_items(const LibraryConnection& db, std::string_view channel_id) {
    return run_with(db,
                    "DELETE FROM subscription_items WHERE channel_id=?1 AND video_id NOT IN(SELECT video_id FROM "
                    "subscription_items WHERE channel_id=?1 ORDER BY published DESC,video_id LIMIT 100)",
                    channel_id);
}

// Selecting the id from subscriptions makes this write nothing for a channel no longer followed,
// where plain values would break the foreign key. An existing row keeps its succeeded time.
Status record_feed_attempt(const LibraryConnection& db, std::string_view channel_id, std::int64_t attempted) {
    return run_with(db,
                    "INSERT INTO feed_checks(channel_id,attempted) SELECT id,?2 FROM subscriptions WHERE id=?1 ON "
                    "CONFLICT(channel_id) DO UPDATE SET attempted=excluded.attempted",
                    channel_id, attempted);
}

Result<FeedStore> store_feed_items(const LibraryConnection& db, std::string_view channel_id,
                                   const std::vector<FeedItem>& items, std::int64_t now) {
    // Immediate: the existence test and the writes see the same state, so an unfollow that lands in between is
    // either before (nothing written) or after (it removes what was written).
    Result<Transaction> transaction = Transaction::begin_immediate(db);
    if (!transaction) return std::move(transaction).error();
    Result<bool> followed = subscription_exists(db, channel_id);
    if (!followed) return std::move(followed).error();
    if (!*followed) return FeedStore::ChannelGone;

    // The baseline is set once and then kept: the earliest detection among the channel's cached
    // items, or now when it has none. If a first check runs at 5000, a video from 4000 counts as
    // announced, and one from 6000 found by a later check is new.
    if (Status done = run_with(db,
                               "INSERT INTO subscription_baselines(channel_id,published) SELECT ?1,COALESCE((SELECT "
                               "MIN(detected) FROM subscription_items WHERE channel_id=?1),?2) ON CONFLICT(channel_id) "
                               "DO NOTHING",
                               channel_id, now);
        !done) {
        return std::move(done).error();
    }
    Result<std::int64_t> baseline = read_channel_baseline(db, channel_id);
    if (!baseline) return std::move(baseline).error();
    // Dates of cached items can change in store_item, so the baseline is applied again to what is
    // already stored. Mark and item are both updated, because an item that returns to the cache
    // takes its flags from the mark.
    if (Status done = run_with(db,
                               "UPDATE subscription_marks SET announced=1 WHERE channel_id=?1 AND video_id IN(SELECT "
                               "video_id FROM subscription_items WHERE channel_id=?1 AND published<=?2)",
                               channel_id, *baseline);
        !done) {
        return std::move(done).error();
    }
    if (Status done = run_with(db, "UPDATE subscription_items SET announced=1 WHERE channel_id=?1 AND published<=?2",
                               channel_id, *baseline);
        !done) {
        return std::move(done).error();
    }
    for (const FeedItem& item : items) {
        // A skipped item leaves no mark, so a later check can still store it once its date has
        // passed.
        if (item.published > now) continue;  // not yet published as far as this clock knows
        if (Status stored = store_item(db, channel_id, item, *baseline, now); !stored) return std::move(stored).error();
    }
    // Reached with an empty item list too, so a feed without entries still counts as a success. It
    // changes nothing when the channel has no feed_checks row.
    if (Status done = run_with(db, "UPDATE feed_checks SET succeeded=?2 WHERE channel_id=?1", channel_id, now); !done) {
        return std::move(done).error();
    }
    if (Status done = trim_channel_feed_items(db, channel_id); !done) return std::move(done).error();
    // The second limit spans all channels: 30 channels with 100 items each make 3000, of which the
    // 2000 newest stay.
    if (Status done = db.execute("DELETE FROM subscription_items WHERE video_id NOT IN(SELECT video_id FROM "
                                 "subscription_items ORDER BY published DESC,video_id LIMIT 2000)");
        !done) {
        return std::move(done).error();
    }
    // Runs after both cuts, since a deleted item may have been the last row to refer to its video.
    if (Status done = prune_orphan_videos(db); !done) return std::move(done).error();
    if (Status done = transaction->commit(); !done) return std::move(done).error();
    return FeedStore::Stored;
}

// Sets the flag on the cached items and on their marks in one transaction, so the two tables
// agree, and count_unseen_subscription_items then gives 0. Marks of videos outside the cache are
// left as they are.
Status mark_all_feed_items_announced(const LibraryConnection& db) {
    Result<Transaction> transaction = Transaction::begin(db);
    if (!transaction) return std::move(transaction).error();
    if (Status done = db.execute("UPDATE subscription_marks SET announced=1 WHERE announced=0 AND video_id "
                                 "IN(SELECT video_id FROM subscription_items);"
                                 "UPDATE subscription_items SET announced=1 WHERE announced=0");
        !done) {
        return done;
    }
    return transaction->commit();
}

}  // namespace brisquelle
