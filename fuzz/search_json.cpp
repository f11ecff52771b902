// The reader of yt-dlp's search answer on arbitrary bytes: never crashes, and what it keeps is checked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/ids.h"
#include "tools/youtube/search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto entries = brisquelle::parse_search_results(bytes);
    if (entries.ok()) {
        if (entries->empty()) std::abort();
        for (const auto& entry : *entries) {
            if (!brisquelle::is_video_id(entry.id)) std::abort();
        }
    }
    return 0;
}
