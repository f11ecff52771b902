/*
 * Brings rows already on screen up to date with the thumbnail book, writing only those whose image
 * differs from the one the book now gives. The grid is compared by index against its entries, and
 * the six other lists go through one shared test that looks up each row's own id.
 */
#include "core/controllers/thumbnail_rows.h"

#include "core/main_window/main_window.h"
#include "core/thumbnail_book.h"

namespace brisquelle {

void show_decoded_thumbnails(MainWindow& window, const ThumbnailBook& book, const std::vector<VideoEntry>& grid) {
    const auto take_thumbnail = [&](VideoItem& row) {
        const QImage wanted = book.thumbnail_state_for(row.id.toStdString());
        // Equal cache keys mean the same image, so no pixels are compared and an unchanged row is
        // left alone.
        if (row.thumbnail.cacheKey() == wanted.cacheKey()) return false;
        row.thumbnail = wanted;
        return true;
    };
    VideoItemModel& list = *window.video_list();
    // Both lengths bound the walk: once the grid has forgotten its entries, its rows are still in
    // the window and none is touched.
    for (std::size_t k = 0; k < grid.size() && k < list.rows().size(); ++k) {
        const QImage wanted = book.thumbnail_state_for(grid[k].id);
        if (list.rows()[k].thumbnail.cacheKey() == wanted.cacheKey()) continue;
        VideoItem row = list.rows()[k];
        row.thumbnail = wanted;
        list.set_row(static_cast<int>(k), std::move(row));
    }
    change_video_rows(*window.home_resume_list(), take_thumbnail);
    change_video_rows(*window.home_news_list(), take_thumbnail);
    change_video_rows(*window.latest_videos(), take_thumbnail);
    change_video_rows(*window.live_videos(), take_thumbnail);
    change_video_rows(*window.home_discover_list(), take_thumbnail);
    change_video_rows(*window.watch_suggestions(), take_thumbnail);
}

}  // namespace brisquelle
