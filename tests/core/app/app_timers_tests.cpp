// The run's times on the test's clock: the 4 s notice, the 55 s search watchdog and the 10 s position save.

#include "app_fixture.h"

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

}  // namespace
}  // namespace brisquelle::app_test
