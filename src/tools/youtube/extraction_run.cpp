/*
 * Builds the yt-dlp command line for one video, runs it through run_engine and turns the JSON it
 * prints into a StreamInfo. extract_stream is the way in: it refuses a malformed id before a
 * process starts, then parses the output and hands the document to read_stream_info, returning an
 * error at the first step that fails. The same quality and ceiling shape both the format selector
 * and the optional cadence trace.
 */
#include <fmt/format.h>

#include "base/ids.h"
#include "base/trace.h"
#include "tools/engine/engine_run.h"
#include "base/hosts.h"
#include "tools/youtube/extraction.h"
#include "tools/youtube/json_fields.h"

namespace brisquelle {
namespace {

// The formats yt-dlp offered, for the cadence analysis of which stream was picked.
void trace_format_inventory(const nlohmann::json& root, StreamQuality quality, std::uint32_t auto_ceiling) {
    nlohmann::ordered_json inventory = nlohmann::ordered_json::array();
    const nlohmann::json* formats = field(root, "formats");
    bool truncated = false;
    if (formats && formats->is_array()) {
        for (const nlohmann::json& format : *formats) {
            if (inventory.size() == kFormatInventoryCap) break;
            inventory.push_back(summarize_format(format));
        }
        // A list of exactly the cap was copied whole, so only a longer one counts as truncated.
        truncated = formats->size() > kFormatInventoryCap;
    }
    trace_line_fmt("perf.cadence.formats quality={} auto-limit={} formats={} inventory-truncated={}",
                   quality_trace_text(quality), auto_ceiling, inventory.dump(), truncated);
}

}  // namespace

std::string format_selector(StreamQuality quality, std::uint32_t auto_ceiling) {
    // A fixed height has no fallback to a neighbouring one: 1080 gives
    // "bv*[height=1080]+ba/b[height=1080]", the best video of that height merged with the best
    // audio, else the best single file of that height. Without a height, the ceiling is an upper
    // bound instead.
    if (quality.height) return fmt::format("bv*[height={0}]+ba/b[height={0}]", *quality.height);
    return fmt::format("bv*[height<={0}]+ba/b[height<={0}]", auto_ceiling);
}

std::string quality_trace_text(StreamQuality quality) {
    return quality.height ? fmt::format("Height({})", *quality.height) : std::string("Auto");
}

std::vector<std::string> extraction_arguments(std::string_view video_id, StreamQuality quality,
                                              std::uint32_t auto_ceiling) {
    // --ignore-config keeps a user's own yt-dlp settings from changing the output, and
    // --dump-single-json yields the single document that parse_json_document accepts.
    return {"--ignore-config",
            "--no-cache-dir",
            "--no-playlist",
            "--skip-download",
            "--dump-single-json",
            "--no-warnings",
            "--socket-timeout",
            "12",
            "--retries",
            "1",
            "-f",
            format_selector(quality, auto_ceiling),
            "--format-sort",
            "vcodec:vp9",
            "--",
            fmt::format("https://{}/watch?v={}", hosts::kVideoSite, video_id)};
}

Result<StreamInfo> extract_stream(std::string_view video_id, StreamQuality quality, std::uint32_t auto_ceiling,
                                  const CancelFlag* cancel) {
    if (!is_video_id(video_id)) return error("Identifiant vidéo invalide");
    ProcessOutput output =
        run_engine(extraction_arguments(video_id, quality, auto_ceiling), kExtractionTimeLimitSeconds, cancel);
    if (!output) return std::move(output).error();

    const std::optional<nlohmann::json> root = parse_json_document(*output);
    // The inventory walks and serialises the format list, so it is built only while cadence
    // tracing is on.
    if (root && trace_cadence_enabled()) trace_format_inventory(*root, quality, auto_ceiling);
    if (!root) return error("Métadonnées de lecture invalides");
    return read_stream_info(*root, quality);
}

}  // namespace brisquelle
