#pragma once
// The French count labels of views, viewers and followers, and the bounds of the counts and times they can show.

#include <cstdint>
#include <string>
#include <string_view>

namespace brisquelle {

// Counts from a thousand billion up belong to nothing a video or a channel can have (the most viewed videos have
// some fifteen billion views, the most followed channels a few hundred million followers, and "Md" is the labels'
// largest step): such a count, like one that is not a finite number, is unknown and gets no label.
inline constexpr double kCountLimit = 1e12;
bool is_known_count(double value);

// Times from a thousand hours up belong to no video (the longest on the site last some six hundred hours): such a
// duration or position, like one that is not a finite number, is unknown.
inline constexpr double kTimeLimitSeconds = 3'600'000;
bool is_known_time(double seconds);

// A count as a whole number: clamped below at 0 (NaN too), truncated, saturating at the largest 64-bit value.
std::uint64_t whole_count(double value);

// value / divisor with one decimal, truncated, below 10 ("1,5 k", "9,9 k", "1 k"); whole above ("12 k").
std::string format_scaled_count(double value, double divisor, std::string_view suffix);

// "Md", "M" and "k" steps from 1,000,000,000, 1,000,000 and 1,000; else the whole number.
std::string format_short_count(double value);

// "0 vue", "1 vue", "999 vues", "1,5 k vues", "1 M de vues", "3 Md de vues"; empty for an unknown count.
std::string format_view_count(double value);

// Concurrent viewers of a live: "{} spectateurs" with the short count; empty for an unknown count.
std::string format_audience_count(double value);

// A channel's followers: "{} abonnés" with the short count; empty for an unknown count.
std::string format_follower_count(double value);

}  // namespace brisquelle
