// The home page controller in virtual time, on a real library file (a second connection plays the other
// writer) and a real MainWindow; the worker queues are driven by the test in the workers' place.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <fmt/format.h>

#include "../../library/library_support.h"
#include "core/controllers/home_page.h"
#include "library/subscriptions.h"
#include "core/main_window/main_window.h"
#include "fixtures/fixtures.h"
#include "fixtures/warning_guard.h"

namespace {

using namespace brisquelle;
using namespace std::chrono_literals;
namespace t = brisquelle::testing;
using testing_library::RawConnection;

// Runs the home page functions one pass at a time and checks what they leave in the queues, the
// state, the library and the window. A test fills the library with SQL, calls tick(), takes a job
// from feed_jobs_ or live_jobs_, puts a result in the matching result queue and ticks again to
// have it applied. Two times are moved by hand: unix_ for the limits of the feed refresh, clock_
// for the live check and the library look-ups. The suggestion searches run on real threads.
// Channel ids are "UC" and the number padded to 22 digits, so 1 gives 21 zeros and a 1.
std::string channel_id(int n) { return fmt::format("UC{:022}", n); }

// The parameter hides the function channel_id() in here, so callers pass an id that is already
// built. Left out, the entry has an empty channel id.
VideoEntry video(const std::string& id, const std::string& channel, const std::string& channel_id = {}) {
    VideoEntry entry;
    entry.id = id;
    entry.title = "Titre " + id;
    entry.channel = channel;
    entry.channel_id = channel_id;
    return entry;
}

// The order of the members matters: library_ opens a file in dir_, and state_ takes the addresses
// of the queues. state_ comes last, so it is destroyed first, while the queues, the clock and the
// search function that its threads may still use exist.
class HomeControl : public ::testing::Test {
protected:
    // The time and the search go in as lambdas over the fixture, not as copies, so a test can move
    // unix_ or replace search after construction and the state follows.
    HomeControl()
        : library_(std::move(open_library(dir_ / "library.sqlite")).value()),
          state_(HomeQueues{&feed_jobs_, &feed_results_, &live_jobs_, &live_results_}, clock_,
                 [this] { return unix_; }, [this](const std::string& q, std::uint64_t n, const CancelFlag* c) {
                     return search(q, n, c);
                 }) {
        t::install_warning_guard();
    }

    HomeContext home() { return HomeContext{state_, window_, library_, thumbnails_}; }
    // The name goes between SQL quotes as it stands, so it must not contain an apostrophe. A
    // larger added means a later follow, which the refresh takes first.
    void follow(int n, const std::string& name, std::int64_t added) {
        testing_library::exec(library_, fmt::format("INSERT INTO subscriptions(id,name,logo,added) VALUES('{}','{}','',{})",
                                                    channel_id(n), name, added));
    }
    void tick() { update_home_page(home()); }
    // Gives the channels of a run in the order they are to be read: first the job already sent,
    // then those still waiting in the state. It empties feed_jobs_ but leaves feed_queue as it is,
    // so a second call would miss the sent job.
    std::vector<std::string> sent_and_queued() {
        std::vector<std::string> ids;
        while (auto job = feed_jobs_.try_receive()) ids.push_back(job->channel.id);
        for (const SubscriptionRow& row : state_.feed_queue) ids.push_back(row.id);
        return ids;
    }
    // Sets the last attempt of each followed channel, whether or not it has a row yet. SQLite
    // needs the WHERE true: without it the parser takes the ON of ON CONFLICT for a join condition
    // of the SELECT.
    void attempt_all(std::int64_t at) {
        testing_library::exec(library_, fmt::format("INSERT INTO feed_checks(channel_id,attempted) SELECT id,{0} FROM "
                                                    "subscriptions WHERE true ON CONFLICT(channel_id) DO UPDATE SET "
                                                    "attempted={0}",
                                                    at));
    }
    std::string status() const { return window_.home_status_text().toStdString(); }

    // Default search for tests that do not set their own: it fails at once, so no suggestion rows
    // come from it.
    std::function<Result<std::vector<VideoEntry>>(const std::string&, std::uint64_t, const CancelFlag*)> search =
        [](const std::string&, std::uint64_t, const CancelFlag*) -> Result<std::vector<VideoEntry>> {
        return error("Aucune vidéo trouvée pour cette recherche.");
    };

    t::TempDir dir_;
    t::ManualClock clock_;
    // Unix time in seconds, which the feed refresh compares with the stored attempts; it moves
    // only when a test changes it.
    std::int64_t unix_ = 1'700'000'000;
    LibraryConnection library_;
    // Room for one job: the other channels of a run have to wait in state_.feed_queue until a
    // result has come back.
    FeedJobQueue feed_jobs_{1};
    FeedResultQueue feed_results_{1};
    LiveJobQueue live_jobs_{1};
    // Room for two results, so that a test can hand over two channels before the next pass.
    LiveResultQueue live_results_{2};
    HomeThumbnails thumbnails_;
    MainWindow window_;
    HomeState state_;
};

TEST_F(HomeControl, AutomaticRunTakesTheTenMostRecentlyFollowedNeverRefreshedChannels) {
    for (int n = 1; n <= 25; ++n) follow(n, fmt::format("Chaîne {}", n), 1000 + n);
    // With discover off no suggestion search starts, so this pass deals only with the follows.
    window_.set_home_discover_enabled(false);
    tick();  // first pass: the page counts as changed, the lists load and the automatic refresh is tried
    EXPECT_TRUE(window_.has_subscriptions());
    EXPECT_TRUE(window_.home_refresh_busy());
    EXPECT_EQ(status(), "Lecture des publications récentes, une chaîne à la fois…");
    std::vector<std::string> expected;
    // n runs from 25 down to 16, which makes ten ids, the latest follow first. feed_jobs_ holds at
    // most one of them, so at least nine are read from state_.feed_queue.
    for (int n = 25; n > 15; --n) expected.push_back(channel_id(n));
    EXPECT_EQ(sent_and_queued(), expected);
}

TEST_F(HomeControl, ManualRefreshWaitsAMinuteAfterTheLastAttempt) {
    follow(1, "Un", 1000);
    // The last attempt is 30 s old, too recent for both kinds of refresh.
    attempt_all(unix_ - 30);
    start_feed_refresh(home(), true);
    EXPECT_EQ(status(), "Publications déjà actualisées récemment. Réessayez dans une minute.");
    EXPECT_TRUE(feed_jobs_.size() == 0);
    start_feed_refresh(home(), false);  // automatic: an hour
    EXPECT_EQ(feed_jobs_.size(), 0u);
    // Now exactly 60 s have passed since the attempt, and the manual refresh runs: the limit
    // itself counts as waited.
    unix_ += 30;
    start_feed_refresh(home(), true);
    EXPECT_EQ(sent_and_queued(), std::vector<std::string>{channel_id(1)});
}

TEST_F(HomeControl, RunEndTextsWithAndWithoutAFailingChannel) {
    follow(1, "Un", 1000);
    follow(2, "Deux", 1001);
    window_.set_current_page(QStringLiteral("Historique"));
    start_feed_refresh(home(), true);
    // Channel 2 was followed later, so it comes first. Taking its job frees the only place in
    // feed_jobs_, which the next channel needs.
    ASSERT_EQ(feed_jobs_.try_receive()->channel.id, channel_id(2));
    // The reader's message ends as a sentence before the one that follows it.
    feed_results_.try_send(FeedRefreshResult{error("Flux de chaîne trop volumineux"), channel_id(2)});
    tick();
    const std::string shown =
        fmt::format("Chaîne {} : Flux de chaîne trop volumineux. Le cache reste disponible.", channel_id(2));
    EXPECT_EQ(status(), shown);
    // One failing channel does not end the run: the pass that applied the error also sent the next
    // channel.
    ASSERT_EQ(feed_jobs_.try_receive()->channel.id, channel_id(1));
    EXPECT_TRUE(window_.home_refresh_busy());
    // An empty first field is a result without an error.
    feed_results_.try_send(FeedRefreshResult{{}, channel_id(1)});
    tick();
    EXPECT_FALSE(window_.home_refresh_busy());
    EXPECT_EQ(status(), shown);  // the failure of the run stays

    // 120 s is past the minute between manual refreshes, so a second run can start. Both channels
    // answer without an error this time, and the usual end text replaces the failure of the first
    // run.
    unix_ += 120;
    start_feed_refresh(home(), true);
    feed_jobs_.try_receive();
    feed_results_.try_send(FeedRefreshResult{{}, channel_id(2)});
    tick();
    feed_jobs_.try_receive();
    feed_results_.try_send(FeedRefreshResult{{}, channel_id(1)});
    tick();
    EXPECT_EQ(status(), "Publications récentes · aucune recommandation personnalisée. Mise à jour automatique au "
                        "plus une fois par heure et par chaîne.");
}

TEST_F(HomeControl, UnfollowedQueuedChannelIsSkippedAndEndsTheRun) {
    follow(1, "Un", 1000);
    follow(2, "Deux", 1001);
    start_feed_refresh(home(), true);
    feed_jobs_.try_receive();
    // Channel 1 still waits in the run's queue when the other connection removes it, so the page
    // has to notice at the moment it would send it. With no channel left after that, the run must
    // end instead of staying busy.
    RawConnection(dir_ / "library.sqlite").exec("DELETE FROM subscriptions WHERE id='" + channel_id(1) + "'");
    window_.set_current_page(QStringLiteral("Historique"));
    feed_results_.try_send(FeedRefreshResult{{}, channel_id(2)});
    tick();
    EXPECT_EQ(feed_jobs_.size(), 0u);
    EXPECT_FALSE(window_.home_refresh_busy());
}

TEST_F(HomeControl, LiveSectionSortsLivesKeepsThemOutOfTheLatestAndShowsFailures) {
    follow(1, "Zed", 1000);
    follow(2, "Alpha", 1001);
    follow(3, "Muet", 1002);
    // Both videos are stored items of channel 1. liveVideo01 is also reported as a live below,
    // which is what should keep it out of the latest list.
    testing_library::exec(library_, fmt::format(
        "INSERT INTO videos VALUES('liveVideo01','Direct','Zed','t'),('feedVideo01','Vidéo','Zed','t');"
        "INSERT INTO subscription_items VALUES('liveVideo01','{0}',100,100,0,0),('feedVideo01','{0}',90,100,0,0)",
        channel_id(1)));
    window_.set_current_page(QStringLiteral("Abonnements"));
    window_.set_home_discover_enabled(false);
    tick();
    std::optional<LiveCheckJob> job = live_jobs_.try_receive();
    ASSERT_TRUE(job.has_value());
    // One job carries all three channels, but the results come back one for each channel.
    EXPECT_EQ(job->channels.size(), 3u);
    EXPECT_TRUE(window_.live_check_busy());

    VideoEntry live = video("liveVideo01", "Zed", channel_id(1));
    // The live that is also a stored item, and one that the library does not know.
    live_results_.try_send(LiveCheckResult{channel_id(1), std::vector<VideoEntry>{live, video("zzzzzzzzzzz", "Zed")}});
    live_results_.try_send(LiveCheckResult{channel_id(2), std::vector<VideoEntry>{video("bbbbbbbbbbb", "Alpha")}});
    tick();
    tick();
    // Two of three channels have answered; the check stays busy until the last one does.
    EXPECT_TRUE(window_.live_check_busy());
    // A failure counts as an answer too: it ends the check and shows up as the one unverified
    // channel in the status.
    live_results_.try_send(LiveCheckResult{channel_id(3), error("Liste des directs absente")});
    tick();
    EXPECT_FALSE(window_.live_check_busy());
    std::vector<QString> ids;
    for (const VideoItem& item : window_.live_videos()->rows()) ids.push_back(item.id);
    // Alpha's live comes before Zed's two although its result was sent second: the rows follow the
    // channel name, not the order of arrival.
    EXPECT_EQ(ids, (std::vector<QString>{"bbbbbbbbbbb", "liveVideo01", "zzzzzzzzzzz"}));
    EXPECT_TRUE(window_.live_videos()->rows()[0].live);
    // liveVideo01 is left out while it is shown as a live, so only feedVideo01 remains.
    ASSERT_EQ(window_.latest_videos()->rows().size(), 1u);
    EXPECT_EQ(window_.latest_videos()->rows()[0].video.id, QStringLiteral("feedVideo01"));
    EXPECT_EQ(window_.latest_videos()->rows()[0].date_label, QStringLiteral("01/01/1970"));
    EXPECT_TRUE(window_.latest_videos()->rows()[0].is_new);
    EXPECT_EQ(window_.live_status_text(), QStringLiteral("1 chaîne(s) non vérifiée(s). Réessayez avec Actualiser."));

    // Expiry at the once-a-second check: 299 s keeps the lives, 300 s drops them.
    clock_.advance(299s);
    tick();
    EXPECT_EQ(window_.live_videos()->rows().size(), 3u);
    clock_.advance(1s);
    tick();
    EXPECT_EQ(window_.live_videos()->rows().size(), 0u);
    // Once the lives have expired, liveVideo01 is an ordinary stored item again and returns to the
    // latest list.
    EXPECT_EQ(window_.latest_videos()->rows().size(), 2u);
}

TEST_F(HomeControl, FailedChecksAreShownWithoutAnyLiveRow) {
    follow(1, "Un", 1000);
    window_.set_current_page(QStringLiteral("Abonnements"));
    tick();
    ASSERT_TRUE(live_jobs_.try_receive().has_value());
    live_results_.try_send(LiveCheckResult{channel_id(1), error("Chargement annulé.")});
    tick();
    EXPECT_TRUE(window_.live_videos()->rows().empty());
    EXPECT_EQ(window_.live_status_text(), QStringLiteral("1 chaîne(s) non vérifiée(s). Réessayez avec Actualiser."));
    EXPECT_TRUE(window_.live_check_incomplete());
    // A later check that reaches every channel clears the flag.
    clock_.advance(60s);
    // A manual check may run again 60 s after the last one.
    start_live_check(home(), true);
    ASSERT_TRUE(live_jobs_.try_receive().has_value());
    EXPECT_TRUE(window_.live_check_incomplete());  // still the last finished check's outcome
    // An empty list means the channel was reached and has no live, unlike an error, which leaves
    // it unverified.
    live_results_.try_send(LiveCheckResult{channel_id(1), std::vector<VideoEntry>{}});
    tick();
    EXPECT_FALSE(window_.live_check_incomplete());
    EXPECT_EQ(window_.live_status_text(), QStringLiteral("Aucun direct actif détecté lors de la dernière vérification."));
}

TEST_F(HomeControl, LiveCheckIntervals) {
    follow(1, "Un", 1000);
    window_.set_current_page(QStringLiteral("Historique"));
    on_home_refresh_clicked(home());
    EXPECT_EQ(live_jobs_.size(), 0u);  // only on the subscriptions page
    window_.set_current_page(QStringLiteral("Abonnements"));
    tick();  // the first load finds the channel new: its check starts at once
    ASSERT_TRUE(live_jobs_.try_receive().has_value());
    // The first check has to finish before the waits are measured, or the refusal below could come
    // from a check that is still running. The clock stands still until then, so the wait is the
    // same counted from its start or its end.
    live_results_.try_send(LiveCheckResult{channel_id(1), std::vector<VideoEntry>{}});
    tick();
    clock_.advance(59s);
    start_live_check(home(), true);
    EXPECT_EQ(live_jobs_.size(), 0u);
    // 59 s were refused and 60 s are enough for a manual check; the automatic one below needs 300
    // s in the same way.
    clock_.advance(1s);
    start_live_check(home(), true);
    ASSERT_TRUE(live_jobs_.try_receive().has_value());
    live_results_.try_send(LiveCheckResult{channel_id(1), std::vector<VideoEntry>{}});
    tick();
    clock_.advance(299s);
    start_live_check(home(), false);
    EXPECT_EQ(live_jobs_.size(), 0u);
    clock_.advance(1s);
    start_live_check(home(), false);
    EXPECT_EQ(live_jobs_.size(), 1u);
}

TEST_F(HomeControl, PlayerInViewDefersTheReloadButNotTheCount) {
    follow(1, "Un", 1000);
    window_.set_home_discover_enabled(false);
    tick();
    EXPECT_EQ(window_.news_count(), 0);
    window_.set_player_visible(true);
    // Written through a second connection, past the page, which has to find the new item by
    // looking at the library again after a second.
    RawConnection(dir_ / "library.sqlite")
        .exec("INSERT INTO videos VALUES('newVideo001','Nouveau','Un','t');INSERT INTO subscription_items VALUES("
              "'newVideo001','" + channel_id(1) + "',100,100,0,0)");
    clock_.advance(1s);
    tick();
    EXPECT_EQ(window_.news_count(), 1);
    // The count has moved on but the list has not: its reload waits until the player is hidden.
    EXPECT_EQ(window_.home_news_list()->rows().size(), 0u);
    window_.set_player_visible(false);
    clock_.advance(1s);
    tick();
    EXPECT_EQ(window_.home_news_list()->rows().size(), 1u);

    // What the library writer does for "mark all seen", then its outcome.
    ASSERT_TRUE(mark_all_feed_items_announced(library_));
    apply_feed_marked_seen(home(), {});
    EXPECT_EQ(window_.news_count(), 0);
    // Only announced is set. The item stays unseen, though it no longer counts as news.
    EXPECT_EQ(testing_library::rows(library_, "SELECT seen,announced FROM subscription_items"),
              std::vector<std::string>{"0|1"});
}

TEST_F(HomeControl, SuggestionQueriesComeFromTheHistoryThenTheTopics) {
    // Watched at 100, 99, 98 and so on, so the first is the latest. The empty name gives no query,
    // the second A is dropped as a duplicate, and D, the oldest, is not used.
    const char* channels[] = {"A", "", "A", "B", "C", "D"};
    std::string sql;
    for (int i = 0; i < 6; ++i) {
        sql += fmt::format("INSERT INTO videos VALUES('hist{0:07}','Vue','{1}','t');INSERT INTO history VALUES("
                           "'hist{0:07}',{2});",
                           i, channels[i], 100 - i);
    }
    testing_library::exec(library_, sql);
    window_.set_home_discover_enabled(false);
    tick();
    EXPECT_FALSE(state_.suggestions_started);  // off: nothing is searched
    window_.set_home_discover_enabled(true);
    tick();
    EXPECT_TRUE(window_.home_suggestions_busy());
    EXPECT_EQ(state_.suggestion_queries, (std::deque<std::string>{"B", "C", "tendances", "musique", "actualités",
                                                                  "documentaires"}));  // "A" is running
}

TEST_F(HomeControl, HomeRowsAndUpNext) {
    for (int i = 0; i < 20; ++i) state_.suggestion_rows.push_back(video(fmt::format("sugg{:07}", i), "C"));
    // 3 chooses the suggestion list and 2 is the index in it, counted from 0.
    const std::optional<HomePlay> third = play_home_item(state_, 3, 2);
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(third->entry.id, "sugg0000002");
    // At most 15 videos follow the chosen one, here indices 3 to 17 of 20.
    ASSERT_EQ(third->up_next.size(), 15u);
    EXPECT_EQ(third->up_next.back().id, "sugg0000017");
    // The last row is still playable but has nothing after it. An index past the end, a negative
    // one or an unknown list gives no value.
    EXPECT_TRUE(play_home_item(state_, 3, 19)->up_next.empty());
    EXPECT_FALSE(play_home_item(state_, 3, 20).has_value());
    EXPECT_FALSE(play_home_item(state_, 6, 0).has_value());
    EXPECT_FALSE(play_home_item(state_, 3, -1).has_value());
}

TEST_F(HomeControl, SuggestionsGrowUntilTwentyFourAndThreadsStopAtRelease) {
    // Atomic because the search adds to it on its own thread while the test reads it here.
    std::atomic<int> queries{0};
    search = [&](const std::string& query, std::uint64_t count, const CancelFlag*) -> Result<std::vector<VideoEntry>> {
        EXPECT_EQ(count, 12u);
        const int n = queries++;
        std::vector<VideoEntry> found;
        // The query number is part of each id, so the two answers share no video and give 24
        // distinct rows.
        for (int i = 0; i < 12; ++i) found.push_back(video(fmt::format("q{}v{:07}", n, i), query));
        return found;
    };
    tick();
    // Real time, not clock_: the searches run on threads that the manual clock does not drive.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (state_.suggestion_rows.size() < 24 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
        tick();
    }
    EXPECT_EQ(window_.home_discover_list()->rows().size(), 24u);
    EXPECT_FALSE(window_.home_suggestions_busy());
    // Two answers of 12 reach 24, so the third and fourth topics stay in the queue.
    EXPECT_EQ(queries.load(), 2);
    EXPECT_EQ(state_.suggestion_queries,
              (std::deque<std::string>{"actualités", "documentaires"}));  // empty history: the four topics

    // A search still running when the state goes is cancelled and joined: the join returns once the search saw
    // the cancel, not after the search gave up by itself.
    // The home state's own discover search runs the same function until the fixture goes: the flag is shared.
    auto saw_cancel = std::make_shared<std::atomic<bool>>(false);
    search = [saw_cancel](const std::string&, std::uint64_t,
                          const CancelFlag* cancel) -> Result<std::vector<VideoEntry>> {
        // The 60 s only keep a missed cancel from hanging the test.
        const auto give_up = std::chrono::steady_clock::now() + 60s;
        while (!cancel->load() && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(5ms);
        // The loop also ends at the time limit, so the flag is read again: saw_cancel is set only
        // by a real cancel.
        if (cancel->load()) *saw_cancel = true;
        return error("Chargement annulé.");
    };
    // Called directly, because the page has its 24 rows and starts no further search by itself.
    // This search runs until state_ is destroyed.
    spawn_home_discover_worker(home());
    EXPECT_TRUE(window_.home_suggestions_busy());
    auto owner = std::make_unique<SuggestionThreads>();
    ASSERT_TRUE(owner->spawn(search, "musique"));
    // The destructor must cancel before it joins; as the thread has ended when reset() returns,
    // saw_cancel can be checked at once.
    owner.reset();
    EXPECT_TRUE(*saw_cancel);
}

}  // namespace
