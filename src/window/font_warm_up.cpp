#include "window/font_warm_up.h"

#include <fontconfig/fontconfig.h>

namespace brisquelle {

Result<ThreadHandle> start_font_warm_up() {
    // FcInit is thread-safe: when Qt asks first, both build a configuration and fontconfig keeps one.
    return ThreadHandle::spawn("font-warm-up", [](std::stop_token) { FcInit(); });
}

}  // namespace brisquelle
