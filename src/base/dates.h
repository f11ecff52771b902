#pragma once

#include <cstdint>
#include <string>

namespace brisquelle {

// The UTC calendar date of a Unix time as "dd/mm/yyyy"; empty when the calendar cannot represent it.
std::string format_day_date(std::int64_t unix_seconds);

struct CivilDate {
    std::int64_t year = 1970;
    unsigned month = 1;  // 1..12
    unsigned day = 1;    // 1..31
};
// Proleptic Gregorian date of a day count since 1970-01-01.
CivilDate civil_from_days(std::int64_t days);

}  // namespace brisquelle
