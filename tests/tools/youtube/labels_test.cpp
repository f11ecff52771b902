// The French labels: view, viewer and follower counts, durations and upload dates.
#include <gtest/gtest.h>

#include <limits>

#include "tools/youtube/counts.h"
#include "tools/youtube/extraction.h"
#include "tools/youtube/search.h"

namespace {

using namespace brisquelle;

// Digits are cut, not rounded: 9999 is 9.999 thousand and gives "9,9 k". A decimal appears only
// below ten units and only when it is not zero, so 12345 gives "12 k" and 1000 gives "1 k".
// Fractions are dropped before the plural is chosen, which makes 1.9 "1 vue", and negative counts
// become 0.
TEST(CountLabels, ViewCounts) {
    const std::pair<double, const char*> cases[] = {
        {0, "0 vue"},           {1, "1 vue"},           {1.9, "1 vue"},         {-5, "0 vue"},
        {2, "2 vues"},          {999, "999 vues"},      {1000, "1 k vues"},     {1500, "1,5 k vues"},
        {9999, "9,9 k vues"},   {12345, "12 k vues"},   {999999, "999 k vues"}, {1000000, "1 M de vues"},
        {2500000, "2,5 M de vues"}, {3000000000, "3 Md de vues"}, {1250000000, "1,2 Md de vues"},
        {9.99e11, "999 Md de vues"},
    };
    for (const auto& [count, label] : cases) EXPECT_EQ(format_view_count(count), label) << count;
}

TEST(CountLabels, ScaledAndShortCounts) {
    EXPECT_EQ(format_scaled_count(1500, 1000, "k"), "1,5 k");
    EXPECT_EQ(format_scaled_count(1000, 1000, "k"), "1 k");
    EXPECT_EQ(format_scaled_count(9999, 1000, "k"), "9,9 k");
    EXPECT_EQ(format_scaled_count(12345, 1000, "k"), "12 k");
    EXPECT_EQ(format_scaled_count(2500000, 1000000, "M"), "2,5 M");
    EXPECT_EQ(format_scaled_count(1250000000, 1000000000, "Md"), "1,2 Md");
    // The audience label has no singular, unlike the view label.
    EXPECT_EQ(format_audience_count(1), "1 spectateurs");
    EXPECT_EQ(format_audience_count(12400), "12 k spectateurs");
    EXPECT_EQ(format_short_count(999), "999");
    EXPECT_EQ(format_short_count(1234567), "1,2 M");
    // A count beyond 64 bits saturates rather than wrapping.
    EXPECT_EQ(format_view_count(1.5), "1 vue");
    EXPECT_EQ(whole_count(1e30), std::numeric_limits<std::uint64_t>::max());
    // NaN has no whole part, so it becomes 0 instead of saturating.
    EXPECT_EQ(whole_count(std::numeric_limits<double>::quiet_NaN()), 0u);
}

// A count no video or channel can have is unknown: no label rather than a saturated number.
TEST(CountLabels, CountsPastWhatTheLabelsMeanHaveNone) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 10^12 itself is already refused; the checks below show that 999,999,999,999 still gets a
    // label.
    for (const double count : {1e12, 18446744073709551615.0, 1e30, inf, nan}) {
        EXPECT_EQ(format_view_count(count), "") << count;
        EXPECT_EQ(format_audience_count(count), "") << count;
        EXPECT_EQ(format_follower_count(count), "") << count;
    }
    EXPECT_EQ(format_view_count(999'999'999'999), "999 Md de vues");
    EXPECT_EQ(format_audience_count(999'999'999'999), "999 Md spectateurs");
    EXPECT_EQ(format_follower_count(2.5e8), "250 M abonnés");
    // Zero is a known count and keeps its label; only counts past the limit lose it.
    EXPECT_EQ(format_follower_count(0), "0 abonnés");
}

TEST(DurationLabels, SecondsToClockText) {
    // Seconds are cut, so 59.9 gives "0:59", and negative values become 0. 43389 is 12 × 3600 + 3
    // × 60 + 9, hence "12:03:09". Null and text have no label, nor does 3,600,000, which would be
    // 1000 hours; one second less is the last accepted value.
    const std::pair<nlohmann::json, const char*> cases[] = {
        {59.9, "0:59"},  {61, "1:01"},          {3599, "59:59"},       {3600, "1:00:00"},
        {3661, "1:01:01"}, {245, "4:05"},       {43389, "12:03:09"},   {-3, "0:00"},
        {nullptr, ""},   {"245", ""},           {3'599'999, "999:59:59"},  {3'600'000, ""},
        {1e300, ""},
    };
    for (const auto& [value, label] : cases) EXPECT_EQ(format_duration_label(value), label) << value.dump();
}

TEST(UploadDateLabels, EightDigitsOfARealDate) {
    // Eight digits are not enough, the day must exist: 29 February passes in 2024, a leap year,
    // and fails in 2023. Month 13 and day 0 fail as well, and the printed day loses its leading
    // zero.
    const std::pair<const char*, const char*> cases[] = {
        {"20240305", "5 mars 2024"},   {"20241225", "25 décembre 2024"}, {"20230815", "15 août 2023"},
        {"20240229", "29 février 2024"}, {"20230229", ""},               {"2024-03-05", ""},
        {"20241301", ""},              {"20240100", ""},                 {"2024030", ""},
        {"2024030a", ""},              {"", ""},
    };
    for (const auto& [text, label] : cases) EXPECT_EQ(format_upload_date(text), label) << text;
}

}  // namespace
