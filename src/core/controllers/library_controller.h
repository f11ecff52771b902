#pragma once
// The local library's pages and actions: the favourites and the history as the result grid, a video's favourite
// (from the watch page, a menu or a tile), and clearing the history. UI thread.
//
// A list is read again only after a write to the library, and the write is most often the playback's, made while
// the list is not shown: the tick then reads the lists ahead on a thread of their own, with a connection of theirs,
// so that the page shown next finds its list read.

#include <filesystem>
#include <optional>

#include "base/video_entry.h"
#include "core/controllers/run_context.h"
#include "core/controllers/video_grid.h"
#include "library/position_saver.h"
#include "library/queries.h"

namespace brisquelle {

class ChannelPages;

class LibraryController {
public:
    // `current_video` is the video open in the player (the playback controller's); the channel pages hear of
    // every change of the favourites; `saver` writes the history views that clearing the history must follow.
    // `library_path` names the library file, which the read-ahead threads open.
    LibraryController(const RunContext& run, VideoGrid& grid, ChannelPages& channel_pages,
                      const std::optional<VideoEntry>& current_video, PositionSaverHandle& saver,
                      std::filesystem::path library_path)
        : run_(run), grid_(grid), channel_pages_(channel_pages), current_video_(current_video), saver_(saver),
          library_path_(std::move(library_path)) {}

    void wire_callbacks();
    // The favourites or the history as the result grid, with the page's status line.
    void show_list(LibraryList list, VideoGrid::RowsRead read = VideoGrid::RowsRead::AnotherList);
    // The history gained a row: the history page, when it is shown, takes it now.
    void on_history_written();
    void toggle_favourite(const VideoEntry& entry);
    // Tick: starts reading a list ahead when the library has changed since its last read, one list at a time.
    void read_ahead();
    // A list read ahead is kept when nothing was written since it was asked for.
    void apply_read_ahead(ListReadAhead done);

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
    struct KeptList {
        std::optional<ListRead> read;
        // The version for which a read ahead was last started: a read that failed is not tried again before the
        // next write.
        std::optional<DataVersion> read_ahead_for;
    };
    KeptList& kept(LibraryList list) { return list == LibraryList::History ? history_ : favorites_; }

    const RunContext& run_;
    VideoGrid& grid_;
    ChannelPages& channel_pages_;
    const std::optional<VideoEntry>& current_video_;
    PositionSaverHandle& saver_;
    const std::filesystem::path library_path_;
    KeptList history_;
    KeptList favorites_;
    bool reading_ahead_ = false;
};

}  // namespace brisquelle
