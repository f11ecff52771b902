// The UI tick's pace, tick by tick: eight quiet ticks after the last change, then once a second until the next;
// and what wakes it: a hand-off from the UI thread counts as a change, one from a worker asks for a tick at once.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <thread>

#include "core/tick_pace.h"
#include "platform/hand_off.h"
#include "window/event_loop.h"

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

TEST(ChangeWatch, AWorkersHandOffAsksForATickAtOnceAndTheUiThreadsForThePace) {
    int argc = 1;
    char name[] = "tick_pace_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    UiEventLoop loop;
    QObject source;
    int changes = 0;
    int worker_hand_offs = 0;
    ChangeWatch watch(source, [&] { ++changes; }, [&] { ++worker_hand_offs; });
    const auto settle = [] {
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    };

    note_hand_off();
    settle();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(worker_hand_offs, 0);

    // Several hand-offs before the UI takes the wake-up make one call; one of them from a worker makes it a
    // worker's.
    std::thread([] {
        note_hand_off();
        note_hand_off();
    }).join();
    note_hand_off();
    settle();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(worker_hand_offs, 1);

    std::thread(note_hand_off).join();
    settle();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(worker_hand_offs, 2);
}

}  // namespace
}  // namespace brisquelle
