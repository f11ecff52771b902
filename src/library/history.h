#pragma once
// The history: "this video started playing" (seen marks, then the history row), and clearing it.

#include "library/database.h"
#include "base/video_entry.h"

namespace brisquelle {

// On the thread of its connection ("playback-progress"). Marks the video seen in the feed tables (whatever the history setting), then,
// when history keeping is on, stores the video, refreshes its history time, keeps the 500 most recently viewed
// (ties: the later row) and removes videos nothing refers to any more, these four in one transaction. The first
// failure ends the write with its library error; each of the two transactions stays only when it committed.
Status record_history_view(const LibraryConnection& db, const VideoEntry& entry);

// Removes every history row and every resume position, in one transaction; favourites, followed channels and
// their feed items stay.
Status clear_history_rows(const LibraryConnection& db);
// Gives the space of removed rows back to the disk (VACUUM).
Status reclaim_library_space(const LibraryConnection& db);

}  // namespace brisquelle
