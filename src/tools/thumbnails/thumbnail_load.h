#pragma once
// One thumbnail job: the disk cache first, then the download of each address in turn, publishing what decodes.

#include <filesystem>
#include <string_view>

#include "platform/result.h"
#include "tools/process/process_runner.h"
#include "tools/thumbnails/thumbnail_cache.h"
#include "tools/thumbnails/thumbnail_types.h"

namespace brisquelle {

struct ThumbnailLoad {
    Result<DecodedImage> outcome;
    bool downloaded = false;  // the cache missed and a download was attempted
};

// The cache lookup and, on a miss, the download into `folder` (created when missing). The video id must have
// been checked. Used by the workers and by the console diagnosis, which does no accounting.
ThumbnailLoad read_or_download_thumbnail(const std::filesystem::path& folder, std::string_view video_id,
                                         std::string_view thumbnail_url, const CancelFlag* cancel);

// A worker's whole job: id check, lookup or download, then the cache's accounting and pruning.
Result<DecodedImage> load_thumbnail(ThumbnailCache& cache, std::string_view video_id, std::string_view thumbnail_url,
                                    const CancelFlag* cancel);

}  // namespace brisquelle
