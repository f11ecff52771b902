#pragma once
// Page changes and the player's place in the window: the navigation between pages (and what the result grid
// shows on each), hiding and showing the player, cinema mode, the pointer over the video and the input trace.
// UI thread.

#include "core/main_window/page.h"

namespace brisquelle {

struct RunContext;
class VideoGrid;
class SearchController;
class LibraryController;

class NavigationController {
public:
    NavigationController(const RunContext& run, VideoGrid& grid, const SearchController& search,
                         LibraryController& library)
        : run_(run), grid_(grid), search_(search), library_(library) {}

    void wire_callbacks();

private:
    void on_navigate(Page page);
    void on_hide_player();
    void on_cursor_visibility(bool visible);

    const RunContext& run_;
    VideoGrid& grid_;
    const SearchController& search_;
    LibraryController& library_;
};

}  // namespace brisquelle
