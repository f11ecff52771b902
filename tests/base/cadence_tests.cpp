#include <gtest/gtest.h>

#include "base/cadence.h"

namespace {

using namespace std::chrono_literals;
using brisquelle::CadenceTable;
using brisquelle::Instant;

const Instant kStart = Instant(1000s);

// Samples every `step` from kStart on; yields the lines written, in order.
std::vector<std::string> sample_every(CadenceTable& table, std::chrono::microseconds step, int samples,
                                      std::string_view stage = "ui-tick", std::uint64_t session = 1) {
    std::vector<std::string> lines;
    for (int i = 0; i < samples; ++i) {
        if (auto line = table.record(kStart + i * step, stage, session, 2ms, false)) lines.push_back(*line);
    }
    return lines;
}

TEST(Cadence, SixteenMillisecondSamplesCloseWindowsEveryTwoSeconds) {
    CadenceTable table;
    // 2000 ms / 16 ms = 125 intervals: the window closes on sample 126; the next 2000 ms later.
    const auto lines = sample_every(table, 16ms, 251);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "perf.cadence stage=ui-tick session=1 window-s=2.000 n=126 hz=62.50 drops=0 work-mean-ms=2.000 "
              "work-max-ms=2.000 gap-min-ms=16.000 gap-p95-ms=16.000 gap-max-ms=16.000");
    EXPECT_EQ(lines[1],
              "perf.cadence stage=ui-tick session=1 window-s=2.000 n=125 hz=62.50 drops=0 work-mean-ms=2.000 "
              "work-max-ms=2.000 gap-min-ms=16.000 gap-p95-ms=16.000 gap-max-ms=16.000");
}

TEST(Cadence, LoneSampleWaitsForALaterOne) {
    CadenceTable table;
    EXPECT_FALSE(table.record(kStart, "mpv-render", 3, 1ms, false));
    EXPECT_FALSE(table.record(kStart + 1999ms, "mpv-render", 4, 1ms, false));  // another session: its own window
    const auto line = table.record(kStart + 2500ms, "mpv-render", 3, 5ms, true);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line,
              "perf.cadence stage=mpv-render session=3 window-s=2.500 n=2 hz=0.40 drops=1 work-mean-ms=3.000 "
              "work-max-ms=5.000 gap-min-ms=2500.000 gap-p95-ms=2500.000 gap-max-ms=2500.000");
}

TEST(Cadence, NearestRankPercentile) {
    CadenceTable table;
    // Gaps of 1, 2, ..., 20 ms, then a last sample that closes the window with one more gap.
    Instant at = kStart;
    ASSERT_FALSE(table.record(at, "s", 1, 0ms, false));
    for (int gap = 1; gap <= 20; ++gap) {
        at += std::chrono::milliseconds(gap);
        ASSERT_FALSE(table.record(at, "s", 1, 0ms, false));
    }
    // 210 ms so far; the closing gap of 1790 ms is the largest of 21: p95 is the 20th smallest (20 ms).
    const auto line = table.record(kStart + 2000ms, "s", 1, 0ms, false);
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("gap-min-ms=1.000 gap-p95-ms=20.000 gap-max-ms=1790.000"), std::string::npos) << *line;
}

TEST(Cadence, GapListIsCappedButCountsGoOn) {
    CadenceTable table;
    const auto lines = sample_every(table, 100us, 20001);  // 2.0 s of samples every 0.1 ms
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" n=20001 "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" hz=10000.00 "), std::string::npos) << lines[0];  // from the first 4096 gaps
}

TEST(Cadence, ClockTicksParse) {
    EXPECT_EQ(brisquelle::parse_clock_ticks("100\n"), 100.0);
    EXPECT_EQ(brisquelle::parse_clock_ticks("  250.5 "), 250.5);
    EXPECT_EQ(brisquelle::parse_clock_ticks("1e2"), 100.0);
    // Decimal only: no hexadecimal form, no sign, nothing but the number between the white space.
    for (const char* bad : {"0\n", "-100", "", "\n", "abc", "100 ticks", "inf", "nan", "0x10", "0X64", "+100",
                            "100,5", "1\n00"}) {
        EXPECT_FALSE(brisquelle::parse_clock_ticks(bad)) << bad;
    }
    // The machine's own getconf.
    EXPECT_EQ(brisquelle::clock_ticks_per_second(), 100.0);
}

TEST(Cadence, FrameIntervalCollectorKeepsBothLists) {
    brisquelle::sample_frame_interval(1ms);  // not armed: ignored
    EXPECT_TRUE(brisquelle::take_frame_interval_samples().work_ms.empty());
    brisquelle::sample_frame_interval_at(kStart, 1ms);
    brisquelle::sample_frame_interval_at(kStart + 16ms, 2ms);
    const auto samples = brisquelle::take_frame_interval_samples();
    EXPECT_EQ(samples.intervals_ms, std::vector<double>{16.0});
    EXPECT_EQ(samples.work_ms, (std::vector<double>{1.0, 2.0}));
}

}  // namespace
