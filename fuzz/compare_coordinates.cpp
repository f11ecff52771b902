// Coordinates of the window comparison: any text is either an unsigned 32-bit decimal with at most one leading
// "+" and gives exactly that value, or is refused with the one error text.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "diagnostics/window_comparison.h"

namespace {

// The accepted value worked out another way: digits without leading zeros compared as text with 2^32 − 1.
bool expected_value(std::string_view text, std::uint32_t& value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    const auto first = text.find_first_not_of('0');
    const std::string_view digits = first == std::string_view::npos ? "0" : text.substr(first);
    if (digits.size() > 10 || (digits.size() == 10 && digits > "4294967295")) return false;
    value = static_cast<std::uint32_t>(std::stoull(std::string(digits)));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = brisquelle::parse_compare_window_coordinate(text);
    std::uint32_t value = 0;
    const bool valid = expected_value(text, value);
    if (parsed.ok() != valid) std::abort();
    if (valid && *parsed != value) std::abort();
    if (!valid && parsed.error().message != brisquelle::kInvalidCoordinate) std::abort();
    return 0;
}
