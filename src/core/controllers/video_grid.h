#pragma once
// The result grid: the entries behind the window's `video_list`, row for row. The search, the library pages and
// the subscriptions pages fill it; the watch page plays and marks its rows by index. UI thread.

#include <vector>

#include "base/video_entry.h"
#include "core/rows/video_item.h"
#include "library/queries.h"

namespace brisquelle {

struct RunContext;

class VideoGrid {
public:
    explicit VideoGrid(const RunContext& run) : run_(run) {}

    const std::vector<VideoEntry>& entries() const { return entries_; }

    // How `show` takes a list. Another list replaces the rows, unless the rows shown keep their places (more
    // results of the same search); the same list read again (the favourites after a change, the history after a
    // view) is refilled in place, so that the page keeps its scroll and its focused row.
    enum class RowsRead { AnotherList, SameListAgain };
    // `entries` as the grid's rows, their thumbnails asked for.
    void show(std::vector<VideoEntry> entries, RowsRead read = RowsRead::AnotherList);
    // A library list as the grid's rows, from the facts read with it.
    void show(LibraryVideos list, RowsRead read);
    // `more` after the entries shown, as rows added at the end (the next page of a channel's videos); the thumbnails
    // of the whole list asked for.
    void append(std::vector<VideoEntry> more);
    // Shutdown: the entries go; the rows stay with the window.
    void forget() { entries_.clear(); }

private:
    void show_rows(std::vector<VideoItem> rows, RowsRead read);

    const RunContext& run_;
    std::vector<VideoEntry> entries_;
};

}  // namespace brisquelle
