#pragma once
// The watch page and the video rows of every list: rows named by (list kind, index), the video context menu, the
// favourite of a row or of the current video, a video's channel, the up-next list's rows and a result played.
// UI thread.

#include <optional>
#include <string>
#include <string_view>

#include "base/video_entry.h"
#include "core/main_window/main_window.h"

namespace brisquelle {

struct RunContext;
class VideoGrid;
class UpNext;
class PlaybackController;
class LibraryController;
class ChannelPages;

// The video site's watch address of a video.
std::string watch_address(std::string_view video_id);

class WatchPageController {
public:
    struct Parts {
        const VideoGrid& grid;
        UpNext& up_next;
        PlaybackController& playback;
        LibraryController& library;
        ChannelPages& channel_pages;
    };
    WatchPageController(const RunContext& run, Parts parts) : run_(run), parts_(parts) {}

    void wire_callbacks();

private:
    std::optional<VideoEntry> resolve_list_entry(MainWindow::ListKind list_kind, int index) const;
    void on_video_menu_opened(MainWindow::ListKind list_kind, int index);
    void on_menu_link_copied();
    void open_video_channel(const VideoEntry& entry);
    void on_play_result(int index);

    const RunContext& run_;
    Parts parts_;
    std::optional<VideoEntry> menu_entry_;  // the row the context menu was opened on
};

}  // namespace brisquelle
