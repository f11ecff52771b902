// curl's write-out after a thumbnail download (status and content type lines): any text is accepted or refused
// with a French sentence, for each picture format.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/thumbnails/thumbnail_fetch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto format : {brisquelle::ThumbnailFormat::Jpeg, brisquelle::ThumbnailFormat::Png,
                              brisquelle::ThumbnailFormat::WebP}) {
        const auto checked = brisquelle::check_thumbnail_response(text, format);
        if (!checked && checked.error().message.empty()) std::abort();
    }
    return 0;
}
