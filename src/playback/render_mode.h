#pragma once

namespace brisquelle {

// How the software video path sizes its frames: Stable renders 960×540, Ceiling caps at 720 or 1080 lines,
// Adaptive starts at 1080 and steps down to 720 and 540 under sustained load.
struct SoftwareRenderMode {
    enum class Kind { Stable, Ceiling, Adaptive };
    Kind kind = Kind::Stable;
    int ceiling_height = 0;  // 720 or 1080 for Ceiling, else 0

    friend bool operator==(const SoftwareRenderMode&, const SoftwareRenderMode&) = default;
};

}  // namespace brisquelle
