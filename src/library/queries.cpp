/*
 * Reads and writes the library's videos with their favourites, channels and resume positions. List
 * queries are mapped row by row into entries, and the facts of each video come either from the
 * same joined query or, for entries already at hand, from a second query that takes them as one
 * JSON array. Both joined reads fall back to separate, slower ones when they fail. upsert_video
 * and prune_orphan_videos begin no transaction, so a caller that needs them to hold together with
 * other changes must open one.
 */
#include "library/queries.h"

#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/ids.h"
#include "base/text.h"

namespace brisquelle {
namespace {

// Every query mapped through here must select id, title, channel, thumbnail and channel id as its
// columns 0 to 4, in that order, because the place in the array is the column number. One column
// that cannot be read fails the whole row.
Result<VideoEntry> read_library_row(const Statement& statement) {
    VideoEntry entry;
    std::string* fields[] = {&entry.id, &entry.title, &entry.channel, &entry.thumbnail, &entry.channel_id};
    for (int column = 0; column < 5; ++column) {
        Result<std::string> text = statement.column_text(column);
        if (!text) return std::move(text).error();
        *fields[column] = std::move(text).value();
    }
    // Stored before the readers bounded what enters, or written by another program: kept as stored, shown bounded.
    entry.title = outside_text(entry.title, kVideoTitleMaxCharacters);
    entry.channel = outside_text(entry.channel, kChannelNameMaxCharacters);
    return entry;
}

// The library lists: each video's own columns, read from the list's table newest first; with its facts, also its
// stored channel, whether a progress is stored and its columns, and the favourite and followed flags (columns 5 to
// 10).
#define BRISQUELLE_VIDEO_COLUMNS "SELECT v.id,v.title,v.channel,v.thumbnail,"
#define BRISQUELLE_STORED_CHANNEL "COALESCE((SELECT channel_id FROM video_channels WHERE video_id=v.id),'')"
// The numbering in read_list_row_with_facts depends on this order: after the channel id in column
// 4 come the progress flag (5), position, duration and completed (6 to 8), favourite (9) and
// followed (10). The separate progress flag tells a video without a progress row from one stored
// at position 0.
#define BRISQUELLE_FACT_COLUMNS                                                                                   \
    "COALESCE(c.channel_id,''),p.video_id IS NOT NULL,p.position,p.duration,p.completed,EXISTS(SELECT 1 FROM "   \
    "favorites WHERE id=v.id),EXISTS(SELECT 1 FROM subscriptions WHERE id=COALESCE(c.channel_id,''))"
// Left joins keep a video that has no stored channel or progress; plain joins would drop it from
// the list. Both tables are unique on video_id, the conflict key of their upserts, so a join
// cannot list a video twice.
#define BRISQUELLE_FACT_JOINS \
    " LEFT JOIN video_channels c ON c.video_id=v.id LEFT JOIN playback_progress p ON p.video_id=v.id"
#define BRISQUELLE_HISTORY_ROWS " FROM videos v JOIN history h ON v.id=h.id"
// The same order as the trim in record_history_view, so the rows at the end of this list are the
// first to be trimmed.
#define BRISQUELLE_HISTORY_ORDER " ORDER BY h.viewed DESC,h.rowid DESC"
#define BRISQUELLE_FAVORITE_ROWS " FROM videos v JOIN favorites f ON v.id=f.id"
#define BRISQUELLE_FAVORITE_ORDER " ORDER BY f.saved DESC,f.rowid DESC"

constexpr const char* kHistoryVideos =
    BRISQUELLE_VIDEO_COLUMNS BRISQUELLE_STORED_CHANNEL BRISQUELLE_HISTORY_ROWS BRISQUELLE_HISTORY_ORDER;
constexpr const char* kFavoriteVideos =
    BRISQUELLE_VIDEO_COLUMNS BRISQUELLE_STORED_CHANNEL BRISQUELLE_FAVORITE_ROWS BRISQUELLE_FAVORITE_ORDER;
constexpr const char* kHistoryVideosWithFacts = BRISQUELLE_VIDEO_COLUMNS BRISQUELLE_FACT_COLUMNS
    BRISQUELLE_HISTORY_ROWS BRISQUELLE_FACT_JOINS BRISQUELLE_HISTORY_ORDER;
constexpr const char* kFavoriteVideosWithFacts = BRISQUELLE_VIDEO_COLUMNS BRISQUELLE_FACT_COLUMNS
    BRISQUELLE_FAVORITE_ROWS BRISQUELLE_FACT_JOINS BRISQUELLE_FAVORITE_ORDER;

#undef BRISQUELLE_VIDEO_COLUMNS
#undef BRISQUELLE_STORED_CHANNEL
#undef BRISQUELLE_FACT_COLUMNS
#undef BRISQUELLE_FACT_JOINS
#undef BRISQUELLE_HISTORY_ROWS
#undef BRISQUELLE_HISTORY_ORDER
#undef BRISQUELLE_FAVORITE_ROWS
#undef BRISQUELLE_FAVORITE_ORDER

// ?1: a JSON array of [video id, the entry's own channel id or ""]; one row per element, its index first.
constexpr const char* kVideoFacts =
    "WITH e(k,id,own) AS (SELECT key,json_extract(value,'$[0]'),json_extract(value,'$[1]') FROM json_each(?1)),"
    "c(k,id,channel) AS (SELECT k,id,CASE WHEN own<>'' THEN own ELSE COALESCE((SELECT channel_id FROM "
    "video_channels WHERE video_id=e.id),'') END FROM e) "
    "SELECT c.k,c.channel,p.video_id IS NOT NULL,p.position,p.duration,p.completed,"
    "EXISTS(SELECT 1 FROM favorites WHERE id=c.id),EXISTS(SELECT 1 FROM subscriptions WHERE id=c.channel) "
    "FROM c LEFT JOIN playback_progress p ON p.video_id=c.id";

// An id that does not have the form of a channel id counts as none, which makes kVideoFacts look
// for a stored one instead.
std::string own_channel_id(const VideoEntry& entry) { return is_channel_id(entry.channel_id) ? entry.channel_id : ""; }

// A stored progress whose columns do not read as numbers counts as none.
PlaybackProgress read_progress_columns(const Statement& row, int first) {
    // The three columns must stand side by side. read_facts_rows passes 3 as the first,
    // read_list_row_with_facts passes 6.
    Result<double> position = row.column_double(first);
    Result<double> duration = row.column_double(first + 1);
    Result<std::int64_t> completed = row.column_int(first + 2);
    if (!position || !duration || !completed) return {};
    return PlaybackProgress{*position, *duration, *completed != 0};
}

// Places each row by the index in its column 0, since the query promises no row order. Success
// means that the rows were read to the end. When a step fails, the facts may be partly filled, and
// read_video_facts then overwrites them.
Status read_facts_rows(Statement& query, std::vector<VideoFacts>& facts) {
    for (;;) {
        Result<bool> more = query.step();
        if (!more) return std::move(more).error();
        if (!*more) return {};
        Result<std::int64_t> index = query.column_int(0);
        Result<std::string> channel = query.column_text(1);
        Result<std::int64_t> has_progress = query.column_int(2);
        Result<std::int64_t> favorite = query.column_int(6);
        Result<std::int64_t> subscribed = query.column_int(7);
        // A row with an unreadable column is skipped whole, before anything is assigned, so its
        // element keeps the values it came with.
        if (!index || !channel || !has_progress || !favorite || !subscribed) continue;
        // With 3 facts only the indexes 0, 1 and 2 pass; anything else would write outside the
        // vector.
        if (*index < 0 || static_cast<std::uint64_t>(*index) >= facts.size()) continue;
        VideoFacts& fact = facts[static_cast<std::size_t>(*index)];
        fact.channel_id = std::move(channel).value();
        if (*has_progress != 0) fact.progress = read_progress_columns(query, 3);
        fact.favorite = *favorite != 0;
        fact.subscribed = *subscribed != 0;
    }
}

// Holds an entry and its facts together while rows are collected, so that neither can be kept
// without the other.
struct ListRow {
    VideoEntry entry;
    VideoFacts facts;
};

// An unreadable flag fails the row, whereas unreadable progress columns only count as no progress.
Result<ListRow> read_list_row_with_facts(const Statement& row) {
    Result<VideoEntry> entry = read_library_row(row);
    if (!entry) return std::move(entry).error();
    Result<std::int64_t> has_progress = row.column_int(5);
    if (!has_progress) return std::move(has_progress).error();
    Result<std::int64_t> favorite = row.column_int(9);
    if (!favorite) return std::move(favorite).error();
    Result<std::int64_t> subscribed = row.column_int(10);
    if (!subscribed) return std::move(subscribed).error();
    VideoFacts fact;
    // Copied, not moved: the entry is still returned with its own channel id.
    fact.channel_id = entry->channel_id;
    if (*has_progress != 0) fact.progress = read_progress_columns(row, 6);
    fact.favorite = *favorite != 0;
    fact.subscribed = *subscribed != 0;
    return ListRow{std::move(entry).value(), std::move(fact)};
}

}  // namespace

// Two statements that can succeed separately, so callers run this inside their transaction. An
// existing video takes the new title, channel name and thumbnail, even where the new text is
// empty.
Status upsert_video(const LibraryConnection& db, const VideoEntry& entry) {
    Result<Statement> video = Statement::prepare(
        db,
        "INSERT INTO videos(id,title,channel,thumbnail) VALUES(?1,?2,?3,?4) ON CONFLICT(id) DO UPDATE SET "
        "title=excluded.title,channel=excluded.channel,thumbnail=excluded.thumbnail");
    if (!video) return std::move(video).error();
    // The list holds pointers because an initializer list copies its elements; this way no string
    // is copied. Each number is the parameter the text is bound to.
    for (auto [index, text] : {std::pair{1, &entry.id}, {2, &entry.title}, {3, &entry.channel}, {4, &entry.thumbnail}}) {
        if (Status bound = video->bind_text(index, *text); !bound) return bound;
    }
    if (Status written = video->run(); !written) return written;
    // An entry without a valid channel id leaves a channel stored earlier in place instead of
    // erasing it.
    if (!is_channel_id(entry.channel_id)) return {};

    // The insert names no columns, so it relies on the table having exactly two, the video id
    // first.
    Result<Statement> channel = Statement::prepare(
        db, "INSERT INTO video_channels VALUES(?1,?2) ON CONFLICT(video_id) DO UPDATE SET channel_id=excluded.channel_id");
    if (!channel) return std::move(channel).error();
    if (Status bound = channel->bind_text(1, entry.id); !bound) return bound;
    if (Status bound = channel->bind_text(2, entry.channel_id); !bound) return bound;
    return channel->run();
}

Result<bool> favorite_exists(const LibraryConnection& db, std::string_view video_id) {
    return query_flag(db, "SELECT EXISTS(SELECT 1 FROM favorites WHERE id=?1)", video_id);
}

Status set_favorite(const LibraryConnection& db, const VideoEntry& entry, bool favorite) {
    Result<Transaction> transaction = Transaction::begin_immediate(db);
    if (!transaction) return std::move(transaction).error();
    // Runs for a removal too, so the stored title and thumbnail are refreshed either way. A
    // removal does not prune: the video row stays until prune_orphan_videos next runs.
    if (Status stored = upsert_video(db, entry); !stored) return stored;
    // DO NOTHING keeps the existing row with its saved time and rowid, so adding a favourite twice
    // does not move it to the top of the list.
    const char* sql = favorite ? "INSERT INTO favorites(id) VALUES(?1) ON CONFLICT(id) DO NOTHING"
                               : "DELETE FROM favorites WHERE id=?1";
    Result<Statement> change = Statement::prepare(db, sql);
    if (!change) return std::move(change).error();
    if (Status bound = change->bind_text(1, entry.id); !bound) return bound;
    if (Status changed = change->run(); !changed) return changed;
    return transaction->commit();
}

// The entry's own valid id wins without a query. A failed read and a missing row both give an
// empty text, so the caller cannot tell them apart. The stored id is returned unchecked, which is
// why follows_channel_of tests it again.
std::string video_channel_id(const LibraryConnection& db, const VideoEntry& entry) {
    if (is_channel_id(entry.channel_id)) return entry.channel_id;
    Result<Statement> query = Statement::prepare(db, "SELECT channel_id FROM video_channels WHERE video_id=?1");
    if (!query || !query->bind_text(1, entry.id)) return {};
    Result<bool> row = query->step();
    if (!row || !*row) return {};
    Result<std::string> channel_id = query->column_text(0);
    return channel_id ? std::move(channel_id).value() : std::string();
}

bool follows_channel_of(const LibraryConnection& db, const VideoEntry& entry) {
    const std::string channel_id = video_channel_id(db, entry);
    if (!is_channel_id(channel_id)) return false;
    // A failed read counts as not followed.
    Result<bool> followed = subscription_exists(db, channel_id);
    return followed && *followed;
}

Result<std::vector<VideoEntry>> list_library_videos(const LibraryConnection& db, LibraryList list) {
    // Any value other than History reads the favourites.
    Result<Statement> query = Statement::prepare(db, list == LibraryList::History ? kHistoryVideos : kFavoriteVideos);
    if (!query) return std::move(query).error();
    return map_library_rows(*query);
}

Result<LibraryVideos> read_library_videos(const LibraryConnection& db, LibraryList list) {
    Result<Statement> query =
        Statement::prepare(db, list == LibraryList::History ? kHistoryVideosWithFacts : kFavoriteVideosWithFacts);
    if (query) {
        if (Result<std::vector<ListRow>> rows = collect_readable_rows<ListRow>(*query, read_list_row_with_facts)) {
            LibraryVideos videos;
            // Both vectors grow together, so facts[i] belongs to entries[i].
            for (ListRow& row : *rows) {
                videos.entries.push_back(std::move(row.entry));
                videos.facts.push_back(std::move(row.facts));
            }
            return videos;
        }
    }
    // A table of the facts that cannot be read takes the list with it in the joined query: the list is then read
    // alone, and its facts as for any other list.
    Result<std::vector<VideoEntry>> entries = list_library_videos(db, list);
    if (!entries) return std::move(entries).error();
    // Must come before the return, which moves the entries away.
    std::vector<VideoFacts> facts = read_video_facts(db, *entries);
    return LibraryVideos{std::move(entries).value(), std::move(facts)};
}

// A video stays while a favourite, a history row or a feed item names it; a resume position or a
// stored channel alone does not keep it. A new table that refers to videos has to join this UNION,
// or its videos are deleted. The ids must not be NULL: a single NULL in the list makes NOT IN true
// for no row, and nothing would be pruned.
Status prune_orphan_videos(const LibraryConnection& db) {
    Result<Statement> query = Statement::prepare(
        db,
        "DELETE FROM videos WHERE id NOT IN (SELECT id FROM favorites UNION SELECT id FROM history UNION SELECT "
        "video_id FROM subscription_items)");
    if (!query) return std::move(query).error();
    return query->run();
}

// No stored row is a success with the default progress. A column that cannot be read is an error
// here, unlike in read_progress_columns, and map_history_progress_rows depends on seeing that
// error.
Result<PlaybackProgress> read_playback_progress(const LibraryConnection& db, std::string_view video_id) {
    Result<Statement> query =
        Statement::prepare(db, "SELECT position,duration,completed FROM playback_progress WHERE video_id=?1");
    if (!query) return std::move(query).error();
    if (Status bound = query->bind_text(1, video_id); !bound) return std::move(bound).error();
    Result<bool> row = query->step();
    if (!row) return std::move(row).error();
    if (!*row) return PlaybackProgress{};
    Result<double> position = query->column_double(0);
    if (!position) return std::move(position).error();
    Result<double> duration = query->column_double(1);
    if (!duration) return std::move(duration).error();
    Result<std::int64_t> completed = query->column_int(2);
    if (!completed) return std::move(completed).error();
    return PlaybackProgress{*position, *duration, *completed != 0};
}

// Reports no error: the result has one element per entry, in the same order, and a fact that
// cannot be read keeps its neutral value. A video listed twice, at 0 and 1, fills both elements,
// because rows are matched by index and not by id.
std::vector<VideoFacts> read_video_facts(const LibraryConnection& db, const std::vector<VideoEntry>& entries) {
    std::vector<VideoFacts> facts(entries.size());
    nlohmann::json pairs = nlohmann::json::array();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        facts[i].channel_id = own_channel_id(entries[i]);
        // As pairs is an array, the braces append one two-element array holding the video id and
        // the channel id. Its place in the outer array is the key that json_each hands back, so no
        // entry may be left out here. Binding the whole list as one text also keeps its length
        // clear of SQLite's limit on parameters.
        pairs.push_back({entries[i].id, facts[i].channel_id});
    }
    if (entries.empty()) return facts;
    // Invalid UTF-8 is replaced: such an id finds nothing and its row keeps neutral values.
    const std::string list = pairs.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    Result<Statement> query = Statement::prepare(db, kVideoFacts);
    if (query && query->bind_text(1, list) && read_facts_rows(*query, facts)) return facts;
    // One read that fails (a table that cannot be read) takes the others with it in the joined query: then each
    // fact is read on its own, and only the failing ones keep their neutral value.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        VideoFacts& fact = facts[i];
        fact.channel_id = video_channel_id(db, entries[i]);
        Result<PlaybackProgress> progress = read_playback_progress(db, entries[i].id);
        fact.progress = progress ? *progress : PlaybackProgress{};
        Result<bool> favorite = favorite_exists(db, entries[i].id);
        fact.favorite = favorite && *favorite;
        Result<bool> subscribed = subscription_exists(db, fact.channel_id);
        fact.subscribed = subscribed && *subscribed;
    }
    return facts;
}

DataVersion read_data_version(const LibraryConnection& db) {
    DataVersion version;
    version.total_changes = sqlite3_total_changes64(db.get());
    Result<Statement> query = Statement::prepare(db, "PRAGMA data_version");
    if (!query) return version;
    Result<bool> row = query->step();
    if (!row || !*row) return version;
    Result<std::int64_t> value = query->column_int(0);
    if (value) version.data_version = *value;
    return version;
}

Result<std::vector<VideoEntry>> map_library_rows(Statement& statement) {
    return collect_readable_rows<VideoEntry>(statement, read_library_row);
}

// Needs the five columns of read_library_row, then the publication time in column 5 and the new
// flag in column 6. An unreadable one fails the row.
Result<std::vector<FeedRow>> map_feed_rows(Statement& statement) {
    return collect_readable_rows<FeedRow>(statement, [](const Statement& row) -> Result<FeedRow> {
        Result<VideoEntry> entry = read_library_row(row);
        if (!entry) return std::move(entry).error();
        Result<std::int64_t> published = row.column_int(5);
        if (!published) return std::move(published).error();
        Result<std::int64_t> is_new = row.column_int(6);
        if (!is_new) return std::move(is_new).error();
        return FeedRow{std::move(entry).value(), *published, *is_new != 0};
    });
}

// Runs one progress query per listed video and stops at the limit: with 5 entries and a limit of
// 2, two queries run. The order of the history is kept.
Result<std::vector<HistoryEntry>> map_history_progress_rows(const LibraryConnection& db,
                                                           const std::vector<VideoEntry>& history,
                                                           std::size_t limit) {
    std::vector<HistoryEntry> rows;
    std::size_t unreadable = 0;
    std::optional<Error> first;
    for (const VideoEntry& entry : history) {
        if (rows.size() >= limit) break;
        Result<PlaybackProgress> progress = read_playback_progress(db, entry.id);
        // The low byte of an extended SQLite code is its primary code: 517 & 0xff is 5,
        // SQLITE_BUSY, which ends the read with that error. Only a mismatch, a stored value of the
        // wrong type, is passed over; otherwise a locked library would show its videos as not
        // started.
        if (!progress && (progress.error().code & 0xff) != SQLITE_MISMATCH) return std::move(progress).error();
        // A progress row that does not read is left out: the video is listed as not started.
        if (!progress && unreadable++ == 0) first = progress.error();
        const PlaybackProgress stored = progress ? *progress : PlaybackProgress{};
        rows.push_back(HistoryEntry{entry, stored.position, stored.duration, stored.completed});
    }
    if (first) trace_unreadable_rows(unreadable, *first);
    return rows;
}

}  // namespace brisquelle
