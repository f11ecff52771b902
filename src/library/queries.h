#pragma once
// Query functions over a library connection: one statement each (two for upsert_video), parameters bound by
// number (a list as one JSON array), result columns read by position. They keep no state and run on the thread that owns the connection.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "library/database.h"
#include "library/subscriptions.h"
#include "base/video_entry.h"

namespace brisquelle {

// A stored resume position; (0, 0, false) when the video has none.
struct PlaybackProgress {
    double position = 0;
    double duration = 0;
    bool completed = false;

    friend bool operator==(const PlaybackProgress&, const PlaybackProgress&) = default;
};

// A history video with its resume position: the input of the resume list's rows.
struct HistoryEntry {
    VideoEntry entry;
    double position = 0;
    double duration = 0;
    bool completed = false;
};

// An entry of the home page's latest-publications list.
struct FeedRow {
    VideoEntry entry;
    std::int64_t published = 0;  // Unix seconds
    bool is_new = false;         // neither seen nor announced
};

enum class LibraryList { History, Favorites };

// What the library holds about one video of a list, for its row.
struct VideoFacts {
    std::string channel_id;     // as video_channel_id gives it
    PlaybackProgress progress;  // (0, 0, false) when none is stored or it does not read
    bool favorite = false;
    bool subscribed = false;    // its channel is followed

    friend bool operator==(const VideoFacts&, const VideoFacts&) = default;
};

// The videos of a library list, in order, with their facts (one for each entry).
struct LibraryVideos {
    std::vector<VideoEntry> entries;
    std::vector<VideoFacts> facts;
};

// The counter of rows changed through this connection, and SQLite's data version (0 when the pragma fails).
struct DataVersion {
    std::int64_t total_changes = 0;
    std::int64_t data_version = 0;

    friend bool operator==(const DataVersion&, const DataVersion&) = default;
};

Status upsert_video(const LibraryConnection& db, const VideoEntry& entry);
Result<bool> favorite_exists(const LibraryConnection& db, std::string_view video_id);
// Stores the video (and its channel, when the entry names a valid one) and makes it a favourite or not, in one
// transaction.
Status set_favorite(const LibraryConnection& db, const VideoEntry& entry, bool favorite);
// The entry's own channel id when valid; else the one stored for its video; else empty (also on a failed query).
std::string video_channel_id(const LibraryConnection& db, const VideoEntry& entry);
// Whether the channel of the entry, as video_channel_id gives it, is a valid id that is followed; false on a failed
// query.
bool follows_channel_of(const LibraryConnection& db, const VideoEntry& entry);
Result<std::vector<VideoEntry>> list_library_videos(const LibraryConnection& db, LibraryList list);
// The list with the facts that read_video_facts would give its entries, from one query (a row that does not read
// is left out); when that query fails, the list alone and then read_video_facts (the list's error when the list
// itself cannot be read).
Result<LibraryVideos> read_library_videos(const LibraryConnection& db, LibraryList list);
Status prune_orphan_videos(const LibraryConnection& db);
Result<PlaybackProgress> read_playback_progress(const LibraryConnection& db, std::string_view video_id);
// The facts of every entry, in order, from one query over the whole list. When that query fails, each fact is
// read on its own and one that fails keeps its neutral value (a row is always made).
std::vector<VideoFacts> read_video_facts(const LibraryConnection& db, const std::vector<VideoEntry>& entries);
DataVersion read_data_version(const LibraryConnection& db);

// Row readers over a prepared statement whose columns follow the documented order; a row with a value that does not
// read is left out (collect_readable_rows).
Result<std::vector<VideoEntry>> map_library_rows(Statement& statement);  // id, title, channel, thumbnail, channel id
// id, title, channel, thumbnail, channel id, published, new (non-zero is true)
Result<std::vector<FeedRow>> map_feed_rows(Statement& statement);
// The resume positions of at most `limit` history entries, in order; an entry whose stored progress does not read
// has none.
Result<std::vector<HistoryEntry>> map_history_progress_rows(const LibraryConnection& db,
                                                           const std::vector<VideoEntry>& history,
                                                           std::size_t limit);

}  // namespace brisquelle
