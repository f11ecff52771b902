#pragma once
// The local library's pages and actions: the favourites and the history as the result grid, a video's favourite
// (from the watch page, a menu or a tile), and clearing the history. UI thread.
//
// The favourite changes and the clearing are queued to the library writer behind the history views already
// queued, and their outcomes come back at a later tick. A favourite shows the user's choice at once, on every row
// shown and every list read, until its write is stored or fails.
//
// A list is read again only after a write to the library, and the write is most often the playback's, made while
// the list is not shown: the tick then reads the lists ahead on a thread of their own, with a connection of theirs,
// so that the page shown next finds its list read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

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
    // every change of the favourites; `saver` is the library writer. `library_path` names the library file, which
    // the read-ahead threads open.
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
    // Whether the video is a favourite as the window shows it: the choice still being written, else the library.
    bool favourite_shown(const std::string& id) const;
    // The outcomes of the writer: a favourite stored (the favourites, when shown, are read again) or not (the
    // notice says why and the rows show what is stored); the history cleared or not.
    void apply_favorite_written(const WriteDone& done);
    void apply_history_cleared(const WriteDone& done);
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
    // Sets the favourite flag of the video on the rows shown and on the watch page.
    void show_favourite(const std::string& id, bool favourite);

    KeptList history_;
    KeptList favorites_;
    bool reading_ahead_ = false;
    // The favourite changes not yet written: the video, the choice and the serial number of its write.
    struct PendingFavourite {
        VideoEntry entry;
        bool favourite = false;
        std::uint64_t serial = 0;
    };
    std::unordered_map<std::string, PendingFavourite> pending_favourites_;
};

}  // namespace brisquelle
