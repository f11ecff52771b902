#pragma once
// The three "thumbnail-" workers: each reads its own one-slot request queue and answers on a result queue of
// three shared by all of them.

#include <array>
#include <memory>
#include <stop_token>

#include "platform/channel.h"
#include "platform/result.h"
#include "platform/threads.h"
#include "tools/thumbnails/thumbnail_cache.h"
#include "tools/thumbnails/thumbnail_types.h"

namespace brisquelle {

inline constexpr unsigned kThumbnailWorkerCount = 3;

using ThumbnailRequestQueue = Channel<ThumbnailRequest>;
using ThumbnailResultQueue = Channel<ThumbnailResult>;

struct ThumbnailChannels {
    std::shared_ptr<ThumbnailResultQueue> results;                                        // room for 3
    std::array<std::shared_ptr<ThumbnailRequestQueue>, kThumbnailWorkerCount> requests;   // room for 1 each
};
ThumbnailChannels make_thumbnail_channels();

// The body of worker `number`: runs until its request queue is closed and empty, the result queue is closed,
// or stop is requested. Owned worker thread.
void thumbnail_worker(unsigned number, ThumbnailRequestQueue& requests, ThumbnailResultQueue& results,
                      ThumbnailCache& cache, std::stop_token stop);

struct ThumbnailWorkers {
    ThumbnailChannels channels;
    std::array<ThreadHandle, kThumbnailWorkerCount> threads;
};

// Starts "thumbnail-0", "thumbnail-1" and "thumbnail-2". A thread that cannot be started fails the whole start
// with "Worker de miniatures : " and the system's text; the workers already started are stopped.
Result<ThumbnailWorkers> start_thumbnail_workers(std::shared_ptr<ThumbnailCache> cache);

}  // namespace brisquelle
