#pragma once
// The thumbnail disk cache: the cache-entry rule, the size estimate and the pruning pass that keeps the folder
// under its budget.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/clock.h"
#include "tools/thumbnails/folder_listing.h"

namespace brisquelle {

inline constexpr std::uint64_t kThumbnailCacheBudget = 268'435'456;   // 256 MiB
inline constexpr std::uint64_t kThumbnailCacheTrimmed = 234'881'024;  // 224 MiB, after the budget was passed
inline constexpr std::uint64_t kThumbnailDownloadEstimate = 1'048'576;
inline constexpr std::int64_t kThumbnailMaxAgeNs = 2'592'000LL * 1'000'000'000;  // 30 days
inline constexpr auto kThumbnailPruneInterval = std::chrono::seconds(3600);

// "{video id}.{jpg|jpeg|png|webp}", neither a folder nor a symbolic link. Temporary files never match.
bool is_thumbnail_cache_entry(const FolderEntry& entry);

// The local data folder's "thumbnails".
std::filesystem::path thumbnail_cache_folder();

// Removes entries older than 30 days, then the oldest until the total is at most the target; returns the
// total left (0 when the folder cannot be listed). `now_ns` is wall-clock time on FolderEntry's scale.
std::uint64_t prune_thumbnail_folder(const std::filesystem::path& folder, std::uint64_t target, std::int64_t now_ns);

// One per process, shared by the three workers. Thread-safe.
class ThumbnailCache {
public:
    explicit ThumbnailCache(std::filesystem::path folder, const Clock& clock = SteadyClock::instance());

    const std::filesystem::path& folder() const { return folder_; }

    // After each job: counts a downloaded picture into the estimate, then prunes when none ran yet, an hour
    // has passed since the last pass, or the estimate is over 256 MiB. One worker prunes at a time.
    void account_job(bool downloaded_picture);

    std::uint64_t size_estimate() const;

private:
    const std::filesystem::path folder_;
    const Clock& clock_;
    mutable std::mutex mutex_;  // guards the prune state below
    std::optional<Instant> last_prune_;
    std::uint64_t estimate_ = 0;
};

}  // namespace brisquelle
