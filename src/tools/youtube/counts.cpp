/*
 * Counts arrive as doubles and leave as French labels. The label functions first refuse counts
 * that are not known, then choose a step and hand the division to format_scaled_count, while
 * whole_count makes each conversion to an integer. Values are truncated, not rounded, so a label
 * does not claim more than the count.
 */
#include "tools/youtube/counts.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace brisquelle {

// A negative count passes this test; whole_count later shows it as 0.
bool is_known_count(double value) { return std::isfinite(value) && value < kCountLimit; }

bool is_known_time(double seconds) { return std::isfinite(seconds) && seconds < kTimeLimitSeconds; }

std::uint64_t whole_count(double value) {
    // Written as a negated comparison so that NaN, which compares false with everything, also
    // lands here. Converting NaN or an out-of-range double to an integer is undefined behaviour.
    if (!(value > 0)) return 0;
    // 2^64 is the first double above the largest 64-bit integer.
    if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

std::string format_scaled_count(double value, double divisor, std::string_view suffix) {
    const double quotient = value / divisor;
    if (quotient < 10) {
        // 1,570 / 1,000 gives 15 tenths, shown as "1,5"; 9,990 gives 99 tenths and stays "9,9"
        // instead of reaching "10".
        const std::uint64_t tenths = whole_count(std::floor(quotient * 10));
        if (tenths % 10 == 0) return fmt::format("{} {}", tenths / 10, suffix);
        return fmt::format("{},{} {}", tenths / 10, tenths % 10, suffix);
    }
    return fmt::format("{} {}", whole_count(std::floor(quotient)), suffix);
}

std::string format_short_count(double value) {
    // The largest step is tested first. Since the quotient is truncated, 999,999 gives "999 k" and
    // not "1000 k".
    if (value >= 1'000'000'000) return format_scaled_count(value, 1'000'000'000, "Md");
    if (value >= 1'000'000) return format_scaled_count(value, 1'000'000, "M");
    if (value >= 1'000) return format_scaled_count(value, 1'000, "k");
    return fmt::format("{}", whole_count(value));
}

std::string format_view_count(double value) {
    if (!is_known_count(value)) return {};
    if (value >= 1'000'000) {
        const std::string scaled = value >= 1'000'000'000 ? format_scaled_count(value, 1'000'000'000, "Md")
                                                          : format_scaled_count(value, 1'000'000, "M");
        return scaled + " de vues";
    }
    // French uses the singular below 2, so 0 and 1 take "vue". From a million up, the noun needs
    // "de", which the branch above adds.
    if (value >= 2) {
        const std::string count = value >= 1'000 ? format_scaled_count(value, 1'000, "k")
                                                 : fmt::format("{}", whole_count(value));
        return count + " vues";
    }
    return fmt::format("{} vue", whole_count(value));
}

std::string format_audience_count(double value) {
    return is_known_count(value) ? format_short_count(value) + " spectateurs" : std::string();
}

std::string format_follower_count(double value) {
    return is_known_count(value) ? format_short_count(value) + " abonnés" : std::string();
}

}  // namespace brisquelle
