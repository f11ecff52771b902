// Channel listings as yt-dlp prints them: identity, videos and live entries never throw, and every video they
// give belongs to the expected channel.

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <unordered_set>

#include "channels/channel_lookup.h"
#include "channels/live_check.h"
#include "tools/youtube/json_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto listing = brisquelle::parse_json_document(bytes);
    if (!listing) return 0;
    constexpr std::string_view kChannel = "UCabcdefghijklmnopqrstuv";
    const auto identity = brisquelle::read_channel_identity(*listing, std::nullopt);
    // An identity may be refused, but one that is given needs a name and an id of 24 characters,
    // the length of kChannel ("UC" and 22 more).
    if (identity && (identity->name.empty() || identity->id.size() != 24)) std::abort();
    const auto videos = brisquelle::collect_channel_videos(*listing, kChannel);
    if (videos) {
        for (const auto& video : *videos) {
            if (video.channel_id != kChannel) std::abort();
        }
    }
    // The document can be any JSON, so entries may be absent or of another type; only an array is
    // iterated.
    if (const auto* entries = brisquelle::field(*listing, "entries"); entries && entries->is_array()) {
        std::unordered_set<std::string> seen;
        auto position = entries->cbegin();
        // The loop has no bound of its own: it ends when next_live_entry gives a false result, so
        // a call that stopped advancing would show up as a hang.
        while (brisquelle::next_live_entry(position, entries->cend(), seen)) {
        }
    }
    return 0;
}
