// Channel feeds: any body gives at most 30 items of the followed channel, newest first, or one message.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/ids.h"
#include "channels/feed_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const brisquelle::SubscriptionRow channel{"UCabcdefghijklmnopqrstuv", "Nom", ""};
    const auto items = brisquelle::parse_channel_feed(body, channel);
    // A refused body is a valid outcome; the checks below apply only to a list that was accepted.
    if (!items) return 0;
    if (items->size() > brisquelle::kFeedMaxEntries) std::abort();
    for (std::size_t i = 0; i < items->size(); ++i) {
        const auto& item = (*items)[i];
        // The channel id must be the one passed in, whatever the body claims, and a publication
        // time of zero or less counts as a failure.
        if (!brisquelle::is_video_id(item.entry.id) || item.entry.channel_id != channel.id || item.published < 1) {
            std::abort();
        }
        // Only a strictly older item before a newer one fails; equal times may follow each other.
        if (i > 0 && (*items)[i - 1].published < item.published) std::abort();
    }
    return 0;
}
