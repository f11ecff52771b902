// The run's times on the test's clock: the 4 s notice, the 55 s search watchdog and the 10 s position save; the
// tick's pace.

#include "app_fixture.h"

#include <thread>

#include "platform/channel.h"

namespace brisquelle::app_test {
namespace {

class AppTimers : public AppFixture {};

TEST_F(AppTimers, NoticeLivesFourSecondsFromWhenTheTickFirstSawIt) {
    if (!enter_with_stub({})) return;
    bring_up(false);
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    // The test runs the tick itself, so that each text is seen at the clock's time it was set at.
    mw.set_notice_text(QStringLiteral("Lien copié"));
    app.tick();
    clock_.advance(3s);
    mw.set_notice_text(QStringLiteral("Ajoutée aux favoris"));  // a new text starts its own 4 s
    app.tick();
    clock_.advance(3900ms);
    app.tick();
    EXPECT_EQ(mw.notice_text().toStdString(), "Ajoutée aux favoris");
    clock_.advance(100ms);
    app.tick();
    EXPECT_EQ(mw.notice_text().toStdString(), "");
}

TEST_F(AppTimers, WatchdogCancelsASearchAfterFiftyFiveSeconds) {
    if (!enter_with_stub({{.when = "ytsearch", .stdout_bytes = "{}", .sleep_ms = 120000}})) return;
    bring_up(false);
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    emit mw.search_requested(QStringLiteral("lent"));
    ASSERT_TRUE(process_until([&] { return !child_processes().empty(); }));
    // The test runs the watchdog itself, at the clock's times.
    clock_.advance(54s);
    app.search_watchdog_tick();
    EXPECT_TRUE(mw.search_busy());
    clock_.advance(1s);
    app.search_watchdog_tick();
    EXPECT_FALSE(mw.search_busy());
    EXPECT_EQ(mw.status_text().toStdString(),
              "La recherche a dépassé 55 secondes. Vérifiez la connexion puis réessayez.");
    // Its child is killed through the cancel flag, long before its own end.
    EXPECT_TRUE(process_until([&] { return child_processes().empty(); }, t::kPromptly));
}

// With nothing to do the tick slows to once a second; a change in the window, or an item that one thread hands
// to another, brings it back to every 16 ms.
TEST_F(AppTimers, TickSleepsWhileNothingChangesAndWakesAtAChangeOrAHandOff) {
    if (!enter_with_stub({})) return;
    bring_up(false);
    App app(config());
    ASSERT_TRUE(app.start());
    const auto interval = [&] { return app.ui_timer().intervalAsDuration(); };
    EXPECT_EQ(interval(), 16ms);
    ASSERT_TRUE(process_until([&] { return interval() == 1000ms; }, 20s));
    app.main_window().set_status_text(QStringLiteral("Un changement"));
    EXPECT_EQ(interval(), 16ms);
    ASSERT_TRUE(process_until([&] { return interval() == 1000ms; }, 20s));
    std::thread([] { Channel<int>().try_send(1); }).join();
    EXPECT_TRUE(process_until([&] { return interval() == 16ms; }, t::kPromptly));
}

}  // namespace
}  // namespace brisquelle::app_test
