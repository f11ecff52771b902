// The UI tick's pace, tick by tick: eight quiet ticks after the last change, then once a second until the next.

#include <gtest/gtest.h>

#include "core/tick_pace.h"

namespace brisquelle {
namespace {

using namespace std::chrono_literals;

TEST(TickPace, SlowsDownAfterEightQuietTicksAndSpeedsUpAtAChange) {
    TickPace pace;
    for (int i = 1; i < TickPace::kQuietTicks; ++i) EXPECT_EQ(pace.after_tick(false), 16ms) << i;
    EXPECT_EQ(pace.after_tick(false), 1000ms);
    EXPECT_EQ(pace.after_tick(false), 1000ms);
    // A change during the sleep or the tick: eight more ticks at 16 ms.
    pace.note_activity();
    for (int i = 1; i < TickPace::kQuietTicks; ++i) EXPECT_EQ(pace.after_tick(false), 16ms) << i;
    EXPECT_EQ(pace.after_tick(false), 1000ms);
    // A busy tick counts as a change, however long it lasts.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(pace.after_tick(true), 16ms);
    for (int i = 1; i < TickPace::kQuietTicks; ++i) EXPECT_EQ(pace.after_tick(false), 16ms) << i;
    EXPECT_EQ(pace.after_tick(false), 1000ms);
}

}  // namespace
}  // namespace brisquelle
