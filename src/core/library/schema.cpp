/*
 * Brings a freshly opened SQLite library up to the table layout the program uses, and gives
 * followed channels a baseline time once. The base and channel tables come first, outside any
 * explicit transaction. The code then checks whether the baseline table already exists, and only
 * afterwards creates the remaining tables and, if needed, runs the migration, both in one
 * transaction. Running it again on a complete library changes no rows.
 */
#include "core/library/schema.h"

#include <utility>

namespace brisquelle {
namespace {

constexpr const char* kBaseTables =
    "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;"
    "CREATE TABLE IF NOT EXISTS videos(id TEXT PRIMARY KEY, title TEXT NOT NULL, channel TEXT NOT NULL, "
    "thumbnail TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS favorites(id TEXT PRIMARY KEY REFERENCES videos(id), "
    "saved INTEGER NOT NULL DEFAULT (unixepoch()));"
    "CREATE TABLE IF NOT EXISTS history(id TEXT PRIMARY KEY REFERENCES videos(id), "
    "viewed INTEGER NOT NULL DEFAULT (unixepoch()));"
    "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);";

// video_channels has no foreign keys, so its rows outlive both the video and the subscription they
// name.
constexpr const char* kChannelTables =
    "CREATE TABLE IF NOT EXISTS subscriptions(id TEXT PRIMARY KEY, name TEXT NOT NULL, logo TEXT NOT NULL, "
    "added INTEGER NOT NULL DEFAULT (unixepoch()));"
    "CREATE TABLE IF NOT EXISTS video_channels(video_id TEXT PRIMARY KEY, channel_id TEXT NOT NULL);";

constexpr const char* kBaselineTableExists =
    "SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type='table' AND name='subscription_baselines')";

// Deleting a subscription removes its items, marks, baseline and feed check by cascade. Deleting a
// video removes its progress and feed item but not its mark, which does not reference videos, so
// the seen and announced flags survive the removal of the video's row.
constexpr const char* kProgressAndFeedTables =
    "CREATE TABLE IF NOT EXISTS playback_progress(video_id TEXT PRIMARY KEY REFERENCES videos(id) ON DELETE CASCADE, "
    "position REAL NOT NULL, duration REAL NOT NULL, completed INTEGER NOT NULL DEFAULT 0, "
    "updated INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS subscription_items(video_id TEXT PRIMARY KEY REFERENCES videos(id) ON DELETE CASCADE, "
    "channel_id TEXT NOT NULL REFERENCES subscriptions(id) ON DELETE CASCADE, published INTEGER NOT NULL, "
    "detected INTEGER NOT NULL, seen INTEGER NOT NULL DEFAULT 0, announced INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS subscription_items_date ON subscription_items(published DESC);"
    "CREATE TABLE IF NOT EXISTS subscription_marks(video_id TEXT PRIMARY KEY, "
    "channel_id TEXT NOT NULL REFERENCES subscriptions(id) ON DELETE CASCADE, seen INTEGER NOT NULL DEFAULT 0, "
    "announced INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS subscription_baselines(channel_id TEXT PRIMARY KEY REFERENCES subscriptions(id) "
    "ON DELETE CASCADE, published INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS feed_checks(channel_id TEXT PRIMARY KEY REFERENCES subscriptions(id) "
    "ON DELETE CASCADE, attempted INTEGER NOT NULL DEFAULT 0, succeeded INTEGER NOT NULL DEFAULT 0);";

// Entries (and their marks) published at or before their channel's baseline count as announced, so a library
// from before baselines does not announce its whole cache as new.
constexpr const char* kBaselineMigration =
    "INSERT INTO subscription_baselines(channel_id,published) SELECT channel_id,MIN(detected) FROM "
    "subscription_items GROUP BY channel_id;"
    "UPDATE subscription_marks SET announced=1 WHERE announced=0 AND video_id IN(SELECT i.video_id FROM "
    "subscription_items i JOIN subscription_baselines b ON b.channel_id=i.channel_id WHERE "
    "i.published<=b.published);"
    "UPDATE subscription_items SET announced=1 WHERE announced=0 AND published<=(SELECT b.published FROM "
    "subscription_baselines b WHERE b.channel_id=subscription_items.channel_id);";

Result<bool> baseline_table_exists(const LibraryConnection& db) { return query_flag(db, kBaselineTableExists); }

}  // namespace

Status create_library_schema(const LibraryConnection& db) {
    if (Status done = db.execute(kBaseTables); !done) return done;
    if (Status done = db.execute(kChannelTables); !done) return done;
    // The check must come before the tables below are created, since afterwards the baseline table
    // exists in every library and the migration would never run.
    Result<bool> had_baselines = baseline_table_exists(db);
    if (!had_baselines) return std::move(had_baselines).error();

    // Table creation and migration share one transaction because the table's existence is what
    // marks the migration as done. If the table stayed after a failed migration, the next opening
    // would skip it.
    Result<Transaction> transaction = Transaction::begin(db);
    if (!transaction) return std::move(transaction).error();
    if (Status done = db.execute(kProgressAndFeedTables); !done) return done;
    // The baseline is the earliest detection time in a channel. With items detected at 100 and 200
    // it is 100: an item published at 90 becomes announced, and one published at 150 keeps its
    // flag. On a new library there are no items, so this changes nothing.
    if (!*had_baselines) {
        if (Status done = db.execute(kBaselineMigration); !done) return done;
    }
    return transaction->commit();
}

}  // namespace brisquelle
