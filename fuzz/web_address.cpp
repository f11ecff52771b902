// Addresses of the release service and its redirects: any text parses or is refused, and a parsed address
// serialises to a text that parses again to the same address.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/engine/release_download.h"
#include "tools/web/web_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto address = brisquelle::parse_web_address(text);
    if (!address || address->serialized.empty()) return 0;
    const auto again = brisquelle::parse_web_address(address->serialized);
    if (!again || again->serialized != address->serialized || again->host != address->host ||
        again->port != address->port) {
        std::abort();
    }
    (void)brisquelle::is_release_address(*address);
    return 0;
}
