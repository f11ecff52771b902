/*
 * Requests flow through one queue per worker, and answers come back through a single shared queue.
 * Each worker takes a request, runs load_thumbnail on its own thread and sends a result carrying
 * its number. The queues and the cache are held by shared pointers that each thread copies, so
 * they outlive the caller's own references.
 */
#include "tools/thumbnails/thumbnail_worker.h"

#include <fmt/format.h>

#include "tools/thumbnails/thumbnail_load.h"

namespace brisquelle {

ThumbnailChannels make_thumbnail_channels() {
    ThumbnailChannels channels;
    channels.results = std::make_shared<ThumbnailResultQueue>(kThumbnailWorkerCount);
    for (auto& queue : channels.requests) queue = std::make_shared<ThumbnailRequestQueue>(1);
    return channels;
}

void thumbnail_worker(unsigned number, ThumbnailRequestQueue& requests, ThumbnailResultQueue& results,
                      ThumbnailCache& cache, std::stop_token stop) {
    while (auto request = requests.receive(stop)) {
        // Filled in as cancelled from the start: a request withdrawn while it waited skips the
        // load but is still answered, because the receiver needs the worker number to free the
        // slot.
        ThumbnailResult result{request->video_id, error("Miniature annulée"), request->created, request->cancel, number};
        const bool cancelled = request->cancel != nullptr && request->cancel->load();
        if (!cancelled) {
            result.outcome = load_thumbnail(cache, request->video_id, request->thumbnail_url, request->cancel.get());
        }
        if (!results.send(std::move(result), stop)) return;
    }
}

Result<ThumbnailWorkers> start_thumbnail_workers(std::shared_ptr<ThumbnailCache> cache) {
    ThumbnailWorkers workers{make_thumbnail_channels(), {}};
    for (unsigned number = 0; number < kThumbnailWorkerCount; ++number) {
        auto thread = ThreadHandle::spawn(
            fmt::format("thumbnail-{}", number),
            [number, cache, requests = workers.channels.requests[number], results = workers.channels.results](
                std::stop_token stop) { thumbnail_worker(number, *requests, *results, *cache, stop); });
        if (!thread) {
            // Closing the request queues ends the receive loops of the threads already started,
            // which would otherwise keep waiting for work that cannot come.
            for (auto& queue : workers.channels.requests) queue->close();
            return thread_start_error("Worker de miniatures", thread.error());
        }
        workers.threads[number] = std::move(*thread);
    }
    return workers;
}

}  // namespace brisquelle
