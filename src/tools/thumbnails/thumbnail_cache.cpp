/*
 * Keeps the thumbnail folder within its budget without listing it after every job. Downloads add a
 * fixed amount to a running estimate, and a pruning pass replaces that estimate with the total it
 * measured. The mutex is held through the pass, so other workers that report a job meanwhile wait
 * for it.
 */
#include "tools/thumbnails/thumbnail_cache.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unistd.h>

#include "base/ids.h"
#include "platform/folders.h"

namespace brisquelle {

bool is_thumbnail_cache_entry(const FolderEntry& entry) {
    if (entry.directory || entry.symbolic_link) return false;
    const auto [stem, extension] = split_at_last_dot(entry.name);
    static constexpr std::array<std::string_view, 4> kExtensions{"jpg", "jpeg", "png", "webp"};
    return is_video_id(stem) && std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

std::filesystem::path thumbnail_cache_folder() { return local_data_dir() / "thumbnails"; }

std::uint64_t prune_thumbnail_folder(const std::filesystem::path& folder, std::uint64_t target, std::int64_t now_ns) {
    auto listing = list_folder(folder);
    if (!listing) return 0;
    std::vector<FolderEntry> entries;
    for (auto& entry : *listing) {
        if (is_thumbnail_cache_entry(entry)) entries.push_back(std::move(entry));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FolderEntry& a, const FolderEntry& b) { return a.modified_ns < b.modified_ns; });
    std::uint64_t total = 0;
    for (const auto& entry : entries) total += entry.size;
    for (const auto& entry : entries) {
        // A write time in the future counts as age 0, so such a file can go for size but not for
        // age.
        const std::int64_t age = std::max<std::int64_t>(0, now_ns - entry.modified_ns);
        if (age <= kThumbnailMaxAgeNs && total <= target) continue;
        if (::unlink(entry.path.c_str()) == 0) total -= std::min(total, entry.size);
    }
    return total;
}

ThumbnailCache::ThumbnailCache(std::filesystem::path folder, const Clock& clock)
    : folder_(std::move(folder)), clock_(clock) {}

void ThumbnailCache::account_job(bool downloaded_picture) {
    std::lock_guard lock(mutex_);
    if (downloaded_picture) {
        estimate_ = estimate_ > std::numeric_limits<std::uint64_t>::max() - kThumbnailDownloadEstimate
                        ? std::numeric_limits<std::uint64_t>::max()
                        : estimate_ + kThumbnailDownloadEstimate;
    }
    const Instant now = clock_.now();
    const bool due = !last_prune_ || now - *last_prune_ >= kThumbnailPruneInterval || estimate_ > kThumbnailCacheBudget;
    if (!due) return;
    // Once over 256 MiB, the pass trims to 224 MiB to leave room: from there, 32 downloads at 1
    // MiB bring the estimate back to 256 MiB and the 33rd triggers the next pass.
    const std::uint64_t target = estimate_ <= kThumbnailCacheBudget ? kThumbnailCacheBudget : kThumbnailCacheTrimmed;
    // File ages need the wall clock because write times use it, while the interval between passes
    // runs on clock_.
    estimate_ = prune_thumbnail_folder(folder_, target, wall_clock_ns());
    last_prune_ = clock_.now();
}

std::uint64_t ThumbnailCache::size_estimate() const {
    std::lock_guard lock(mutex_);
    return estimate_;
}

}  // namespace brisquelle
