#pragma once
// Picking video entries out of a result list.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "base/video_entry.h"

namespace brisquelle {

inline constexpr std::size_t kUpNextEntries = 24;

// A copy of the entry at `index`, or the French text the caller shows.
Result<VideoEntry> result_entry_at(const std::vector<VideoEntry>& entries, std::int32_t index);

// Appends the playable source entries (valid id, not `excluded_id`, not already present) until `target` holds 24.
void collect_playable_entries(std::vector<VideoEntry>& target, std::string_view excluded_id,
                              const std::vector<VideoEntry>& source);

}  // namespace brisquelle
