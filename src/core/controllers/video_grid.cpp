/*
 * Changes the entries and the window's rows together, so that an index names the same video in
 * both. The two ways of showing a list differ in where the row facts come from: the library
 * connection for plain entries, or the facts already read with a library list. Both then either
 * update the rows or refill them.
 */
#include "core/controllers/video_grid.h"

#include <span>

#include "core/controllers/run_context.h"

namespace brisquelle {

void VideoGrid::show(std::vector<VideoEntry> entries, RowsRead read) {
    entries_ = std::move(entries);
    run_.thumbnails.set_list_thumbnails(ThumbnailListKind::VideoGrid, std::span<const VideoEntry>(entries_));
    show_rows(video_items_from_entries(entries_, run_.thumbnail_lookup(), &run_.library), read);
}

void VideoGrid::show(LibraryVideos list, RowsRead read) {
    entries_ = std::move(list.entries);
    run_.thumbnails.set_list_thumbnails(ThumbnailListKind::VideoGrid, std::span<const VideoEntry>(entries_));
    show_rows(video_items_with_facts(entries_, list.facts, run_.thumbnail_lookup()), read);
}

void VideoGrid::show_rows(std::vector<VideoItem> rows, RowsRead read) {
    if (read == RowsRead::SameListAgain) {
        run_.window.video_list()->update_rows(std::move(rows));
    } else {
        run_.window.video_list()->refill_rows(std::move(rows));
    }
}

void VideoGrid::append(std::vector<VideoEntry> more) {
    // The new entries are copied, not moved, because the rows below are built from them.
    entries_.insert(entries_.end(), more.begin(), more.end());
    run_.thumbnails.set_list_thumbnails(ThumbnailListKind::VideoGrid, std::span<const VideoEntry>(entries_));
    run_.window.video_list()->append_rows(video_items_from_entries(more, run_.thumbnail_lookup(), &run_.library));
}

}  // namespace brisquelle
