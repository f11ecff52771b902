#pragma once
// Stream extraction through yt-dlp: the run for one video and quality, and the reader that turns yt-dlp's
// answer into a StreamInfo with checked addresses and headers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"
#include "tools/process/process_runner.h"
#include "base/stream_info.h"
#include "base/stream_quality.h"

namespace brisquelle {

inline constexpr std::uint64_t kExtractionTimeLimitSeconds = 50;
inline constexpr std::size_t kFormatInventoryCap = 256;
inline constexpr std::size_t kDescriptionMaxCharacters = 4000;

// "bv*[height=H]+ba/b[height=H]" for a fixed height, "bv*[height<=C]+ba/b[height<=C]" for Auto under ceiling C.
std::string format_selector(StreamQuality quality, std::uint32_t auto_ceiling);

// The 16 yt-dlp arguments of one extraction of a checked video id.
std::vector<std::string> extraction_arguments(std::string_view video_id, StreamQuality quality,
                                              std::uint32_t auto_ceiling);

// Runs yt-dlp for one video on the calling worker thread (blocks up to 50 s).
[[nodiscard]] Result<StreamInfo> extract_stream(std::string_view video_id, StreamQuality quality,
                                                std::uint32_t auto_ceiling, const CancelFlag* cancel);

// Reads yt-dlp's answer (already parsed); `quality` decides whether the height obtained must match.
[[nodiscard]] Result<StreamInfo> read_stream_info(const nlohmann::json& root, StreamQuality quality);

// Parses and reads yt-dlp's standard output.
[[nodiscard]] Result<StreamInfo> parse_stream_info(std::string_view bytes, StreamQuality quality);

// A stream address: a text beginning with "https://" without control characters.
[[nodiscard]] Result<std::string> check_stream_url(const nlohmann::json& value);

// The 13 keys of one yt-dlp format object, each its checked value or null.
nlohmann::ordered_json summarize_format(const nlohmann::json& format);

// Merges one "http_headers" object into the header lines; fails on a value with a control character.
[[nodiscard]] Status merge_http_headers(std::vector<std::string>& lines, const nlohmann::json& headers);

// "5 mars 2024" from "20240305"; empty when the text is not eight digits of a real date.
std::string format_upload_date(std::string_view yyyymmdd);

// "Auto" or "Height(720)", as the formats trace writes the quality.
std::string quality_trace_text(StreamQuality quality);

}  // namespace brisquelle
