#pragma once
// What the controllers of the application run share: the window and its scene, the UI thread's library
// connection, the thumbnail book, the clock, the short-lived threads and the channel through which searches and
// extractions answer. App builds it once all of these exist; every reference outlives the controllers, and each
// controller keeps its own state to itself.

#include <QPointer>
#include <QQuickWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "base/video_entry.h"
#include "core/background_threads.h"
#include "core/main_window/main_window.h"
#include "core/rows/video_rows.h"
#include "core/thumbnail_book.h"
#include "library/database.h"
#include "library/queries.h"
#include "platform/channel.h"
#include "platform/clock.h"
#include "tools/youtube/stream_resolve.h"

namespace brisquelle {

// What a search thread sends back.
struct SearchDone {
    std::uint64_t number = 0;
    Result<std::vector<VideoEntry>> result = Error{};
};
// A library list read ahead on a thread of its own, for the UI connection's data version when it was asked for.
struct ListReadAhead {
    LibraryList list = LibraryList::History;
    DataVersion version;
    Result<LibraryVideos> videos = Error{};
};
// What the search, extraction and read-ahead threads send back, in the order they finish; the tick drains it.
using WorkerResult = std::variant<SearchDone, StreamResolved, ListReadAhead>;

// UI thread.
struct RunContext {
    MainWindow& window;
    QPointer<QQuickWindow> quick_window;  // the window's scene; null once Qt has destroyed it
    const LibraryConnection& library;    // the UI thread's own connection
    ThumbnailBook& thumbnails;
    const Clock& clock;
    BackgroundThreads& background;
    std::shared_ptr<Channel<WorkerResult>> results;
    std::function<bool()> guard;  // whether a callback may act now: on the UI thread, while the window lives

    // The decoded thumbnail of a video for the row builders, else the placeholder.
    ThumbnailLookup thumbnail_lookup() const {
        const ThumbnailBook* book = &thumbnails;
        return [book](const std::string& id) { return book->thumbnail_state_for(id); };
    }
};

}  // namespace brisquelle
