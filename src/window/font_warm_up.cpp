#include "window/font_warm_up.h"

#include <clocale>

#include <fontconfig/fontconfig.h>

#include "base/trace.h"

namespace brisquelle {

Result<ThreadHandle> start_font_warm_up() {
    // The locale fontconfig will read its configuration's numbers in.
    trace_line_fmt("ui.font-warm-up.start locale={} numeric={}", std::setlocale(LC_CTYPE, nullptr),
                   std::setlocale(LC_NUMERIC, nullptr));
    // FcInit is thread-safe: when Qt asks first, both build a configuration and fontconfig keeps one.
    return ThreadHandle::spawn("font-warm-up", [](std::stop_token) { FcInit(); });
}

}  // namespace brisquelle
