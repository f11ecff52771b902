/*
 * Turns a dotted version text into a list of numbers and decides which of two texts is newer. The
 * parser cuts at the dots, has each piece read as a number, then checks how many there are and the
 * range of the first three. The comparison parses both sides and leaves the order to the vector.
 */
#include "tools/engine/engine_version.h"

#include <limits>

namespace brisquelle {

std::optional<std::uint32_t> next_version_component(std::string_view part) {
    if (part.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : part) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so the next multiplication by ten cannot overflow 64 bits:
        // 4294967295 is accepted, 4294967296 is not.
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<EngineVersion> parse_engine_version(std::string_view text) {
    if (text.size() > 20) return std::nullopt;
    EngineVersion numbers;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const auto part = next_version_component(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (!part) return std::nullopt;
        numbers.push_back(*part);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (numbers.size() < 3 || numbers.size() > 4) return std::nullopt;
    if (numbers[0] < 2000 || numbers[0] > 9999) return std::nullopt;
    if (numbers[1] < 1 || numbers[1] > 12) return std::nullopt;
    if (numbers[2] < 1 || numbers[2] > 31) return std::nullopt;
    return numbers;
}

bool is_newer_engine_version(std::string_view candidate, std::string_view current) {
    const auto newer = parse_engine_version(candidate);
    if (!newer) return false;
    const auto older = parse_engine_version(current);
    // Equal versions give false, since the comparison is strict.
    return !older || *older < *newer;
}

}  // namespace brisquelle
