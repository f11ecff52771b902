#include "library/schema.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace brisquelle {
namespace {

// Connection settings: outside any transaction, where SQLite ignores them.
constexpr const char* kConnectionSettings = "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;";

// Migration 1 takes every file made before numbered versions, whatever tables it already has: each table is
// created only when missing, so an existing table is never altered.
constexpr const char* kTables =
    "CREATE TABLE IF NOT EXISTS videos(id TEXT PRIMARY KEY, title TEXT NOT NULL, channel TEXT NOT NULL, "
    "thumbnail TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS favorites(id TEXT PRIMARY KEY REFERENCES videos(id), "
    "saved INTEGER NOT NULL DEFAULT (unixepoch()));"
    "CREATE TABLE IF NOT EXISTS history(id TEXT PRIMARY KEY REFERENCES videos(id), "
    "viewed INTEGER NOT NULL DEFAULT (unixepoch()));"
    "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS subscriptions(id TEXT PRIMARY KEY, name TEXT NOT NULL, logo TEXT NOT NULL, "
    "added INTEGER NOT NULL DEFAULT (unixepoch()));"
    "CREATE TABLE IF NOT EXISTS video_channels(video_id TEXT PRIMARY KEY, channel_id TEXT NOT NULL);"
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

constexpr const char* kBaselineTableExists =
    "SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type='table' AND name='subscription_baselines')";

// Entries (and their marks) published at or before their channel's baseline count as announced, so a library
// from before baselines does not announce its whole cache as new.
constexpr const char* kBaselines =
    "INSERT INTO subscription_baselines(channel_id,published) SELECT channel_id,MIN(detected) FROM "
    "subscription_items GROUP BY channel_id;"
    "UPDATE subscription_marks SET announced=1 WHERE announced=0 AND video_id IN(SELECT i.video_id FROM "
    "subscription_items i JOIN subscription_baselines b ON b.channel_id=i.channel_id WHERE "
    "i.published<=b.published);"
    "UPDATE subscription_items SET announced=1 WHERE announced=0 AND published<=(SELECT b.published FROM "
    "subscription_baselines b WHERE b.channel_id=subscription_items.channel_id);";

// Migration 1: the tables, then the baselines of a file that had none.
Status create_tables(const LibraryConnection& db) {
    Result<bool> had_baselines = query_flag(db, kBaselineTableExists);
    if (!had_baselines) return std::move(had_baselines).error();
    if (Status done = db.execute(kTables); !done) return done;
    if (*had_baselines) return {};
    return db.execute(kBaselines);
}

// Migration 2: the history and the favourites are read newest first, in full for their pages and eight rows at
// a time for the home page; walked in their date's index, a read needs no sort of the whole table and the home
// page's stops after its eighth row. A table's rowid ends each of its index's keys, so the walk also follows the
// lists' second order key.
Status create_date_indexes(const LibraryConnection& db) {
    return db.execute(
        "CREATE INDEX IF NOT EXISTS history_viewed ON history(viewed);"
        "CREATE INDEX IF NOT EXISTS favorites_saved ON favorites(saved);");
}

using Migration = Status (*)(const LibraryConnection&);

// Migration n is kMigrations[n - 1]; a new one goes at the end, with kLibrarySchemaVersion raised to match.
constexpr std::array<Migration, kLibrarySchemaVersion> kMigrations{create_tables, create_date_indexes};

Result<int> read_user_version(const LibraryConnection& db) {
    Result<Statement> query = Statement::prepare(db, "PRAGMA user_version");
    if (!query) return std::move(query).error();
    if (Status stepped = query->step_to_row(); !stepped) return std::move(stepped).error();
    Result<std::int64_t> version = query->column_int(0);
    if (!version) return std::move(version).error();
    return static_cast<int>(*version);
}

// Runs migration `number` unless the file already has it: another connection may have run it between our
// first look and our write lock.
Status run_migration(const LibraryConnection& db, int number) {
    Result<Transaction> transaction = Transaction::begin_immediate(db);
    if (!transaction) return std::move(transaction).error();
    Result<int> version = read_user_version(db);
    if (!version) return std::move(version).error();
    if (*version >= number) return {};  // rolled back: nothing was written
    if (Status done = kMigrations[static_cast<std::size_t>(number - 1)](db); !done) return done;
    // The pragma takes no parameter; the number is this program's own.
    const std::string bump = "PRAGMA user_version=" + std::to_string(number);
    if (Status done = db.execute(bump.c_str()); !done) return done;
    return transaction->commit();
}

}  // namespace

Status create_library_schema(const LibraryConnection& db) {
    if (Status done = db.execute(kConnectionSettings); !done) return done;
    // Read outside a transaction so that a file already up to date never waits for the write lock.
    Result<int> version = read_user_version(db);
    if (!version) return std::move(version).error();
    // A file at a higher version, from a later build, is left as it is.
    for (int number = std::max(*version, 0) + 1; number <= kLibrarySchemaVersion; ++number) {
        if (Status migrated = run_migration(db, number); !migrated) return migrated;
    }
    return {};
}

}  // namespace brisquelle
