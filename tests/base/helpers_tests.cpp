/*
 * Pins the exact accepted and refused inputs of the identifier checks and the day formatter, with
 * a table per test and the failing input streamed into each message.
 */
#include <gtest/gtest.h>

#include "base/dates.h"
#include "base/ids.h"

namespace {

using brisquelle::format_day_date;
using brisquelle::is_channel_id;
using brisquelle::is_video_id;

TEST(Identifiers, VideoIds) {
    for (const char* valid : {"aqz-KE-bpKQ", "___________", "0123456789A", "-a_B-c_D-e_"}) {
        EXPECT_TRUE(is_video_id(valid)) << valid;
    }
    // The accented case is 11 bytes long, the accepted length, because é takes two bytes; it must
    // fail on its characters, not its size.
    for (const char* invalid : {"aqz-KE-bpK", "aqz-KE-bpKQQ", "aqz KE-bpKQ", "aqz.KE-bpKQ", "aqzéKE-bpK", "",
                                "aqz-KE-bp/Q"}) {
        EXPECT_FALSE(is_video_id(invalid)) << invalid;
    }
}

TEST(Identifiers, ChannelIds) {
    EXPECT_TRUE(is_channel_id("UC_x5XG1OV2P6uZZ5FSM9Ttw"));
    EXPECT_TRUE(is_channel_id("UC-_aAzZ09aaaaaaaaaaaaaa"));
    for (const char* invalid : {"uc_x5XG1OV2P6uZZ5FSM9Ttw", "Uc_x5XG1OV2P6uZZ5FSM9Ttw", "UC_x5XG1OV2P6uZZ5FSM9Tt",
                                "UC_x5XG1OV2P6uZZ5FSM9Ttww", "UC_x5XG1OV2P6u+Z5FSM9Ttw", "UC_x5XG1OV2P6uZZ5FSM9Tt\xc3\xa9"}) {
        EXPECT_FALSE(is_channel_id(invalid)) << invalid;
    }
}

TEST(DayDate, UtcCalendarDates) {
    // Days are floored, not truncated: -1 second belongs to 31/12/1969, while 86399 is still the
    // first day and 86400 starts the second.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "01/01/1970"},          {86399, "01/01/1970"},         {86400, "02/01/1970"},
        {-1, "31/12/1969"},         {951782400, "29/02/2000"},     {1709596800, "05/03/2024"},
        {4102444800, "01/01/2100"}, {-62135596800, "01/01/0001"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(format_day_date(seconds), text) << seconds;
    // Four-digit years only: 1 to 9999.
    const std::vector<std::int64_t> outside_years = {INT64_MAX, INT64_MIN, -62135596801, 253402300800, -62198755200};
    // One second before year 1 and one second after year 9999 both give the empty string, as do
    // the 64-bit extremes.
    for (const std::int64_t outside : outside_years) {
        EXPECT_EQ(format_day_date(outside), "") << outside;
    }
    EXPECT_EQ(format_day_date(253402300799LL), "31/12/9999");
}

}  // namespace
