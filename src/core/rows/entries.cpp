/*
 * Picks entries from result lists by position or in bulk, and lets through only ids that
 * is_video_id accepts. Both functions copy entries and leave the source unchanged.
 */
#include "core/rows/entries.h"

#include <algorithm>

#include "base/ids.h"

namespace brisquelle {

Result<VideoEntry> result_entry_at(const std::vector<VideoEntry>& entries, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
        return Error{"Cette vidéo n’est plus dans les résultats. Relancez la recherche."};
    const VideoEntry& entry = entries[static_cast<std::size_t>(index)];
    if (!is_video_id(entry.id)) return Error{"Identifiant YouTube invalide."};
    return entry;
}

void collect_playable_entries(std::vector<VideoEntry>& target, std::string_view excluded_id,
                              const std::vector<VideoEntry>& source) {
    for (const VideoEntry& entry : source) {
        // The cap counts entries already in `target`: with 20 present, at most 4 are added.
        if (target.size() >= kUpNextEntries) return;
        if (!is_video_id(entry.id) || entry.id == excluded_id) continue;
        // Duplicates within `source` are caught too, since each accepted entry joins `target` at
        // once.
        const bool present = std::any_of(target.begin(), target.end(),
                                         [&entry](const VideoEntry& kept) { return kept.id == entry.id; });
        if (!present) target.push_back(entry);
    }
}

}  // namespace brisquelle
