// The reader of yt-dlp's extraction answer on arbitrary bytes: never crashes, and every address and header it
// returns passed its checks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/youtube/extraction.h"

namespace {

bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the quality, so the exact-height check is reached too.
    const auto quality = data[0] % 2 ? brisquelle::StreamQuality::lines(720) : brisquelle::StreamQuality::automatic();
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto info = brisquelle::parse_stream_info(bytes, quality);
    if (!info.ok()) return 0;
    if (!info->video_url.starts_with("https://") || has_line_break(info->video_url)) std::abort();
    if (info->audio_url && (!info->audio_url->starts_with("https://") || has_line_break(*info->audio_url))) {
        std::abort();
    }
    for (const auto& header : info->headers) {
        if (has_line_break(header)) std::abort();
    }
    if (info->qualities.empty() || info->qualities.front() != "Auto") std::abort();
    (void)info->selection.dump();
    return 0;
}
