#pragma once
// VideoItem and ResumeItem rows built from the program's video records. UI thread.

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "library/database.h"
#include "library/queries.h"
#include "core/rows/video_item.h"
#include "base/video_entry.h"

namespace brisquelle {

// The picture a list shows for a video id: the decoded thumbnail or the placeholder.
using ThumbnailLookup = std::function<QImage(const std::string& video_id)>;

// Library reads that fail give their neutral value (progress 0, not favourite, not subscribed); a row is always made.
VideoItem video_item_from_entry(const VideoEntry& entry, const ThumbnailLookup& thumbnails,
                                const LibraryConnection* db);
std::vector<VideoItem> video_items_from_entries(const std::vector<VideoEntry>& entries,
                                                const ThumbnailLookup& thumbnails, const LibraryConnection* db);
// The rows of entries whose facts were read with them (a library list): facts[i] for entries[i].
std::vector<VideoItem> video_items_with_facts(const std::vector<VideoEntry>& entries,
                                              const std::vector<VideoFacts>& facts, const ThumbnailLookup& thumbnails);

// Resume-list rows, one per history entry, in order.
std::vector<ResumeItem> resume_label(const std::vector<HistoryEntry>& history, const ThumbnailLookup& thumbnails,
                                     const LibraryConnection* db);
// Latest-publications rows, one per feed entry, in order.
std::vector<ResumeItem> feed_item_rows(const std::vector<FeedRow>& feed, const ThumbnailLookup& thumbnails,
                                       const LibraryConnection* db);

}  // namespace brisquelle
