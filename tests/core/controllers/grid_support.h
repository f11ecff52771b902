#pragma once
// The result grid over a test's window and library file, built as the application run builds it. Its thumbnails
// go to a book without workers: the rows take the placeholder and nothing is fetched.

#include <array>

#include "core/background_threads.h"
#include "core/controllers/run_context.h"
#include "core/controllers/video_grid.h"
#include "core/thumbnail_book.h"
#include "tools/thumbnails/thumbnail_worker.h"

namespace brisquelle::testing {

class GridUnderTest {
public:
    GridUnderTest(MainWindow& window, const LibraryConnection& library)
        : run_{window, {}, library, book_, SteadyClock::instance(), background_, nullptr, [] { return true; }},
          grid_(run_) {}
    GridUnderTest(const GridUnderTest&) = delete;
    GridUnderTest& operator=(const GridUnderTest&) = delete;

    VideoGrid& grid() { return grid_; }

private:
    ThumbnailBook book_{make_thumbnail_channels(), std::array<ThreadHandle, kThumbnailWorkerCount>{}};
    BackgroundThreads background_{BackgroundThreads::Spawn{}};  // the grid starts no thread
    RunContext run_;
    VideoGrid grid_;
};

}  // namespace brisquelle::testing
