// The latest-release JSON of the release service: any bytes give a stable tag that passes the version rule, or
// one of the three refusals.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/engine/engine_operations.h"
#include "tools/engine/engine_version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto tag = brisquelle::stable_release_tag(bytes);
    if (tag && !brisquelle::parse_engine_version(*tag)) std::abort();
    return 0;
}
