// state.json: whatever it holds, a state that parses is written back in a form that reads as the same state.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/engine/engine_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto state = brisquelle::parse_engine_state(bytes);
    if (!state) return 0;
    const auto again = brisquelle::parse_engine_state(brisquelle::serialize_engine_state(*state));
    if (!again || !(*again == *state)) std::abort();
    return 0;
}
