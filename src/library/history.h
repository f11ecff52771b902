#pragma once
// The library side of "this video started playing": seen marks, then the history row.

#include "library/database.h"
#include "base/video_entry.h"

namespace brisquelle {

// On the thread of its connection ("playback-progress"). Marks the video seen in the feed tables (whatever the history setting), then,
// when history keeping is on, stores the video, refreshes its history time, keeps the 500 most recently viewed
// (ties: the later row) and removes videos nothing refers to any more, these four in one transaction. The first
// failure ends the write with the database's text; each of the two transactions stays only when it committed.
Status record_history_view(const LibraryConnection& db, const VideoEntry& entry);

}  // namespace brisquelle
