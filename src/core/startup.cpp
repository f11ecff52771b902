/*
 * Turns the BRISQUELLE_SW_RENDER environment variable into a SoftwareRenderMode, with the default
 * value as the fallback.
 */
#include "core/startup.h"

#include <cstdlib>
#include <string_view>

#include "base/text.h"
#include "base/trace.h"

namespace brisquelle {
SoftwareRenderMode read_software_render_mode() {
    const char* raw = std::getenv("BRISQUELLE_SW_RENDER");
    if (raw == nullptr) return {};
    const std::string_view value(raw);
    if (!is_valid_utf8(value)) return {};  // like an absent value: silently stable
    // Named although it gives the default, so that it does not reach the warning. Matching is
    // exact: "720p" does reach it.
    if (value == "540") return {};
    if (value == "720") return {SoftwareRenderMode::Kind::Ceiling, 720};
    if (value == "1080") return {SoftwareRenderMode::Kind::Ceiling, 1080};
    if (value == "adaptive") return {SoftwareRenderMode::Kind::Adaptive, 0};
    write_stderr_line("BRISQUELLE_SW_RENDER : choisir 540, 720, 1080 ou adaptive\n");
    return {};
}

}  // namespace brisquelle
