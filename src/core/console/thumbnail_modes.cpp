/*
 * Two console runs over the thumbnail cache folder: one loads and decodes a single image by video
 * id and prints its size, the other unlinks the entries that do not decode.
 */
#include <cstdio>
#include <unistd.h>

#include <fmt/format.h>

#include "base/ids.h"
#include "core/console/console_modes.h"
#include "tools/thumbnails/folder_listing.h"
#include "tools/thumbnails/image_decode.h"
#include "tools/thumbnails/thumbnail_cache.h"
#include "tools/thumbnails/thumbnail_load.h"

namespace brisquelle {

// One thumbnail load outside the workers: no cancel flag, only the fallback address, no accounting.
int run_diagnose_thumbnail(ModeArgs args) {
    const std::string video_id = args.empty() ? std::string("aqz-KE-bpKQ") : args.front();
    const std::filesystem::path folder = thumbnail_cache_folder();
    // A malformed argument ends here, before any load is tried.
    if (!is_video_id(video_id)) return fail_mode("Miniature : Identifiant de miniature invalide");
    auto load = read_or_download_thumbnail(folder, video_id, "", nullptr);
    if (!load.outcome) return fail_mode(fmt::format("Miniature : {}", load.outcome.error().message));
    fmt::print("Miniature téléchargée ou relue du cache et décodée : {}×{} pixels. Cache : {}\n",
               load.outcome->width, load.outcome->height, folder.string());
    std::fflush(stdout);
    return 0;
}

// Removes the cache entries that no longer decode; never fails.
int run_clean_thumbnail_cache(ModeArgs) {
    std::uint64_t removed = 0;
    // A folder that cannot be listed skips the loop; the run still prints 0 and returns 0.
    if (auto listing = list_folder(thumbnail_cache_folder())) {
        for (const auto& entry : *listing) {
            // The name test comes first, so a file that is not a cache entry is neither decoded
            // nor deleted.
            if (!is_thumbnail_cache_entry(entry) || decode_thumbnail(entry.path)) continue;
            // Entries that cannot be removed are left out of the total.
            if (::unlink(entry.path.c_str()) == 0) ++removed;
        }
    }
    fmt::print("Miniatures invalides supprimées : {}\n", removed);
    std::fflush(stdout);
    return 0;
}

}  // namespace brisquelle
