#pragma once
// The French count labels of views, viewers and followers.

#include <cstdint>
#include <string>
#include <string_view>

namespace brisquelle {

// A count as a whole number: clamped below at 0 (NaN too), truncated, saturating at the largest 64-bit value.
std::uint64_t whole_count(double value);

// value / divisor with one decimal, truncated, below 10 ("1,5 k", "9,9 k", "1 k"); whole above ("12 k").
std::string format_scaled_count(double value, double divisor, std::string_view suffix);

// "Md", "M" and "k" steps from 1,000,000,000, 1,000,000 and 1,000; else the whole number.
std::string format_short_count(double value);

// "0 vue", "1 vue", "999 vues", "1,5 k vues", "1 M de vues", "3 Md de vues".
std::string format_view_count(double value);

// Concurrent viewers of a live: "{} spectateurs" with the short count.
std::string format_audience_count(double value);

}  // namespace brisquelle
