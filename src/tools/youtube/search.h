#pragma once
// Video search through yt-dlp and the reader of its flat-playlist answer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"
#include "tools/process/process_runner.h"
#include "base/video_entry.h"

namespace brisquelle {

inline constexpr std::size_t kSearchQueryMaxCharacters = 300;
inline constexpr std::uint64_t kSearchTimeLimitSeconds = 50;
inline constexpr std::size_t kSearchSecondaryMaxCharacters = 240;

// The 11 yt-dlp arguments that list the first `count` results of an already trimmed query; the query comes after
// "--", inside the target text, so yt-dlp never reads it as an option.
std::vector<std::string> search_arguments(std::string_view query, std::uint64_t count);

// Why a query cannot be searched (not UTF-8, or not 1 to 300 characters once trimmed); nothing when it can.
std::optional<Error> search_query_refusal(std::string_view text);

// Runs the isolated yt-dlp search on the calling worker thread (blocks up to 50 s plus output collection).
// Never empty on success.
[[nodiscard]] Result<std::vector<VideoEntry>> search_videos(std::string_view text, std::uint64_t count,
                                                            const CancelFlag* cancel);

// Reads yt-dlp's single JSON document; never empty on success.
[[nodiscard]] Result<std::vector<VideoEntry>> parse_search_results(std::string_view bytes);

// The next entry with a valid video id from [position, end), moving `position` past it; nothing at the end.
std::optional<VideoEntry> next_video_entry(nlohmann::json::const_iterator& position,
                                           nlohmann::json::const_iterator end);

// "m:ss" below one hour, else "h:mm:ss"; empty when the value is not a number or an unknown time.
std::string format_duration_label(const nlohmann::json& duration);

// The thumbnail address chosen from a "thumbnails" value (a list of {url, width} objects).
std::string choose_thumbnail(const nlohmann::json& thumbnails);

}  // namespace brisquelle
