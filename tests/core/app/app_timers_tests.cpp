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
    mw.set_notice_text(QStringLiteral("Lien copié"));
    process_for(100ms);
    clock_.advance(3s);
    mw.set_notice_text(QStringLiteral("Ajoutée aux favoris"));  // a new text starts its own 4 s
    process_for(100ms);
    clock_.advance(3900ms);
    process_for(100ms);
    EXPECT_EQ(mw.notice_text().toStdString(), "Ajoutée aux favoris");
    clock_.advance(100ms);
    EXPECT_TRUE(process_until([&] { return mw.notice_text().isEmpty(); }, 2s));
}

TEST_F(AppTimers, WatchdogCancelsASearchAfterFiftyFiveSeconds) {
    if (!enter_with_stub({{.when = "ytsearch", .stdout_bytes = "{}", .sleep_ms = 30000}})) return;
    bring_up(false);
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    emit mw.search_requested(QStringLiteral("lent"));
    ASSERT_TRUE(process_until([&] { return !child_processes().empty(); }));
    clock_.advance(54s);
    process_for(1500ms);
    EXPECT_TRUE(mw.search_busy());
    clock_.advance(1s);
    ASSERT_TRUE(process_until([&] { return !mw.search_busy(); }, 3s));
    EXPECT_EQ(mw.status_text().toStdString(),
              "La recherche a dépassé 55 secondes. Vérifiez la connexion puis réessayez.");
    // Its child is killed through the cancel flag.
    EXPECT_TRUE(process_until([&] { return child_processes().empty(); }, 10s));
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
    EXPECT_TRUE(process_until([&] { return interval() == 16ms; }, 5s));
}

}  // namespace
}  // namespace brisquelle::app_test
