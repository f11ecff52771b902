#pragma once
// Downloading one thumbnail with curl and checking the HTTP answer against the bytes received.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "tools/process/process_runner.h"
#include "tools/thumbnails/thumbnail_types.h"

namespace brisquelle {

// The addresses to try, in order: the list entry's own https address when it has one, then the site's
// "/vi/{id}/hqdefault.jpg" on the thumbnail host (unless it is the same address).
std::vector<std::string> parse_thumbnail_url(std::string_view video_id, std::string_view thumbnail_url);

// Runs curl for one address into `path`; the text that curl wrote ("status\ncontent type\n").
Result<std::string> fetch_thumbnail(std::string_view address, const std::filesystem::path& path,
                                    const CancelFlag* cancel);

// The status must be 200 and the declared type must name the format the bytes have.
Status check_thumbnail_response(std::string_view curl_output, ThumbnailFormat format);

// The curl arguments of one thumbnail download (without the runner's certificate prefix).
std::vector<std::string> thumbnail_curl_arguments(std::string_view address, const std::string& path);

}  // namespace brisquelle
