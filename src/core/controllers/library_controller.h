#pragma once
// The local library's pages and actions: the favourites and the history as the result grid, a video's favourite
// (from the watch page, a menu or a tile), and clearing the history. UI thread.

#include <optional>

#include "base/video_entry.h"
#include "core/controllers/video_grid.h"
#include "library/position_saver.h"
#include "library/queries.h"

namespace brisquelle {

struct RunContext;
class ChannelPages;

class LibraryController {
public:
    // `current_video` is the video open in the player (the playback controller's); the channel pages hear of
    // every change of the favourites; `saver` writes the history views that clearing the history must follow.
    LibraryController(const RunContext& run, VideoGrid& grid, ChannelPages& channel_pages,
                      const std::optional<VideoEntry>& current_video, PositionSaverHandle& saver)
        : run_(run), grid_(grid), channel_pages_(channel_pages), current_video_(current_video), saver_(saver) {}

    void wire_callbacks();
    // The favourites or the history as the result grid, with the page's status line.
    void show_list(LibraryList list, VideoGrid::RowsRead read = VideoGrid::RowsRead::AnotherList);
    // The history gained a row: the history page, when it is shown, takes it now.
    void on_history_written();
    void toggle_favourite(const VideoEntry& entry);

private:
    void on_clear_history();
    void on_tile_favorite(int index);
    // The list as the library holds it now: the last read of it while no connection has written the library
    // since, else a new read.
    Result<LibraryVideos> read_list(LibraryList list);

    // A list's last read, and the library's version when it was made.
    struct ListRead {
        DataVersion version;
        LibraryVideos videos;
    };

    const RunContext& run_;
    VideoGrid& grid_;
    ChannelPages& channel_pages_;
    const std::optional<VideoEntry>& current_video_;
    PositionSaverHandle& saver_;
    std::optional<ListRead> history_read_;
    std::optional<ListRead> favorites_read_;
};

}  // namespace brisquelle
