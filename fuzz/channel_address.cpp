// Pasted channel addresses: any text is accepted or refused with the one message, and an accepted address is its
// own canonical form.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "channels/channel_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto address = brisquelle::parse_channel_address(text);
    if (!address) {
        if (address.error().message != brisquelle::channel_address_error()) std::abort();
        return 0;
    }
    const auto again = brisquelle::parse_channel_address(address->url);
    if (!again || again->url != address->url) std::abort();
    return 0;
}
