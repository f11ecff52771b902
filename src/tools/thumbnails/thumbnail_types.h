#pragma once
// The records that travel between the thumbnail bookkeeping on the UI thread and the thumbnail workers.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/result.h"
#include "tools/process/process_runner.h"

namespace brisquelle {

// A decoded picture: width × height × 4 bytes of 8-bit RGBA, rows top to bottom without padding.
// Thumbnails and channel logos both use it; it crosses threads as plain bytes.
struct DecodedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// The picture formats a thumbnail may have, recognised from the leading bytes only.
enum class ThumbnailFormat { Png, Jpeg, WebP };

// One request, moved from the UI thread to one worker.
struct ThumbnailRequest {
    std::string video_id;
    std::string thumbnail_url;  // as the list entry gave it; may be empty or no address at all
    Instant created;            // on the bookkeeping's clock; carried into the result
    SharedCancel cancel;        // set by the bookkeeping to withdraw the request
};

// One answer, moved from a worker to the UI thread.
struct ThumbnailResult {
    std::string video_id;
    Result<DecodedImage> outcome = Error{};
    Instant created;
    SharedCancel cancel;  // the request's own flag
    unsigned worker = 0;  // 0, 1 or 2: whose slot the bookkeeping frees
};

}  // namespace brisquelle
