#pragma once
// The HD render benchmark: a synthetic 1920×1080 Y4M clip, and the cadence that the software video path
// delivers from it at one output height, measured on the calling thread and reported as one JSON object.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"
#include "playback/video_frame.h"

namespace brisquelle {

inline constexpr int kHdWarmupSeconds = 2;
inline constexpr int kHdMeasurementSeconds = 4;

// The luma of row y, column x in frame f of the clip: five bands of vertical stripes 1, 2, 4, 8 and 16 pixels
// wide, moving by one pixel per frame.
std::uint8_t hd_clip_luma(std::uint32_t frame, std::uint32_t x, std::uint32_t y);

// Writes the 30-frame clip as a new file (it must not exist; links are not followed); on failure the partial
// file is removed and the error is the system's text.
Status write_hd_clip(const std::filesystem::path& path);

struct HdMeasurement {
    int target_height = 0;
    std::uint64_t frames = 0;
    std::vector<double> gaps_ms;                       // between consecutive counted frames
    std::map<std::string, std::uint64_t> sizes;        // "{}x{}" → count
    std::optional<double> decoder_drops, vo_drops;     // absent: unreadable or not finite
};

// The report object (keys in byte order once dumped with compact_json).
nlohmann::json hd_render_report(const HdMeasurement& measurement);

struct HdRun {
    HdMeasurement measurement;
    VideoFrame last_frame;  // the last counted frame
};

// Plays the clip in a fresh player at `target_height` (540 Stable, 720 or 1080 Ceiling) for 6 s, the first 2 s
// dropped as warm-up. Errors: the player's own texts, or "Sonde {}p : aucune image reçue du renderer logiciel.".
Result<HdRun> measure_hd_render(const std::filesystem::path& clip, int target_height);

}  // namespace brisquelle
