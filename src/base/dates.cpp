#include "base/dates.h"

#include <fmt/format.h>

namespace brisquelle {
namespace {
// "%Y" with four digits represents years 1 to 9999 only.
constexpr std::int64_t kFirstYear = 1;
constexpr std::int64_t kLastYear = 9999;
// Day counts beyond these lie outside those years; they also keep the day arithmetic below from overflowing.
constexpr std::int64_t kFirstDay = -719162;  // 0001-01-01
constexpr std::int64_t kLastDay = 2932896;   // 9999-12-31
}  // namespace

CivilDate civil_from_days(std::int64_t days) {
    // Days to civil date over 400-year eras (H. Hinnant's algorithm).
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t day_of_era = days - era * 146097;
    const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
    const auto day = static_cast<unsigned>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

std::string format_day_date(std::int64_t unix_seconds) {
    // Floor division, so that -1 is the last second of 1969-12-31.
    std::int64_t days = unix_seconds / 86400;
    if (unix_seconds % 86400 < 0) --days;
    if (days < kFirstDay || days > kLastDay) return {};
    const CivilDate date = civil_from_days(days);
    if (date.year < kFirstYear || date.year > kLastYear) return {};
    return fmt::format("{:02}/{:02}/{:04}", date.day, date.month, date.year);
}

}  // namespace brisquelle
