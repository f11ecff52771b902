#pragma once
// The engine version rule: dated versions such as 2025.06.30 or 2025.06.30.1.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace brisquelle {

// Year, month, day and an optional fourth number. Compare with the vector's own ordering: number by number, and a
// list that equals the start of a longer one is the older version (2025.06.30 < 2025.06.30.1).
using EngineVersion = std::vector<std::uint32_t>;

// One dot-separated part: a non-empty run of decimal digits that fits 32 bits (leading zeros allowed).
std::optional<std::uint32_t> next_version_component(std::string_view part);

// The numbers of a version text, or nullopt when the text breaks the rule.
std::optional<EngineVersion> parse_engine_version(std::string_view text);

// Whether `candidate` is newer than `current`; a `current` that breaks the rule counts as older than any valid
// candidate. An invalid candidate is never newer.
bool is_newer_engine_version(std::string_view candidate, std::string_view current);

}  // namespace brisquelle
