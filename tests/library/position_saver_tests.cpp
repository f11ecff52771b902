// The position saver thread on a real library file: what it stores, what it refuses, and its two queues.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "library/position_saver.h"
#include "library/settings.h"
#include "fixtures/bounded_call.h"
#include "fixtures/fixtures.h"
#include "library_support.h"

namespace {

namespace fx = brisquelle::testing;
using brisquelle::PositionSave;
using brisquelle::PositionSaverHandle;
using testing_library::exec;
using testing_library::rows;

PositionSave save(std::string id, double position, double duration, bool ended = false) {
    PositionSave record;
    record.entry.id = std::move(id);
    record.entry.title = "Titre";
    record.position = position;
    record.duration = duration;
    record.ended = ended;
    return record;
}

class PositionSaver : public ::testing::Test {
protected:
    void SetUp() override {
        exec(db, "INSERT INTO videos VALUES('notinhistor','t','c','u')");
        for (int i = 0; i < 20; ++i)
            exec(db, fmt::format("INSERT INTO videos VALUES('video{0:06}','t','c','u'); INSERT INTO history(id) "
                                 "VALUES('video{0:06}')",
                                 i));
    }
    PositionSaverHandle start() {
        brisquelle::Result<PositionSaverHandle> saver = brisquelle::start_position_saver(path);
        EXPECT_TRUE(saver.ok());
        return std::move(saver).value();
    }
    std::vector<std::string> stored() { return rows(db, "SELECT * FROM playback_progress ORDER BY video_id"); }

    fx::TempDir dir;
    std::filesystem::path path = dir / "library.sqlite";
    brisquelle::LibraryConnection db = testing_library::open_or_fail(path);
};

TEST_F(PositionSaver, StoresPositionOrCompletionByTheRules) {
    PositionSaverHandle saver = start();
    const PositionSave cases[] = {
        save("video000000", 125.5, 120),       // past the end: completed
        save("video000001", 60, 120),          // within: kept
        save("video000002", 30, 120, true),    // ended: completed
        save("video000003", 40, 0),            // unknown duration: kept
        save("video000004", 120, 120),         // at the end: completed
        save("video000005", 0, 0),             // nothing known yet
    };
    for (const PositionSave& record : cases) EXPECT_EQ(brisquelle::offer_position_save(saver, record), std::nullopt);
    brisquelle::close_position_saver(saver);
    EXPECT_EQ(rows(db, "SELECT video_id,position,duration,completed,updated>0 FROM playback_progress ORDER BY video_id"),
              (std::vector<std::string>{
                  "video000000|0.0|120.0|1|1",
                  "video000001|60.0|120.0|0|1",
                  "video000002|0.0|120.0|1|1",
                  "video000003|40.0|0.0|0|1",
                  "video000004|0.0|120.0|1|1",
                  "video000005|0.0|0.0|0|1",
              }));
    EXPECT_EQ(brisquelle::take_saver_reply(saver), std::nullopt);
}

TEST_F(PositionSaver, RefusesInvalidRecordsAndKeepsOnlyTheFirstUnreadReply) {
    PositionSaverHandle saver = start();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const PositionSave cases[] = {
        save("video000000", -1, 120), save("video000001", nan, 120), save("video000002", inf, 120),
        save("video000003", 10, nan), save("video000004", 10, inf),  save("video000005", 10, -0.5),
        save("bad id", 10, 120),      save("video000006", -inf, 0),
    };
    for (const PositionSave& record : cases) EXPECT_EQ(brisquelle::offer_position_save(saver, record), std::nullopt);
    brisquelle::close_position_saver(saver);
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(brisquelle::take_saver_reply(saver), "Position de lecture invalide");
    EXPECT_EQ(brisquelle::take_saver_reply(saver), std::nullopt);
}

TEST_F(PositionSaver, WritesNothingOutsideTheHistoryOrWithHistoryOff) {
    PositionSaverHandle saver = start();
    EXPECT_EQ(brisquelle::offer_position_save(saver, save("notinhistor", 10, 100)), std::nullopt);
    brisquelle::close_position_saver(saver);
    ASSERT_TRUE(brisquelle::write_history_enabled(db, false).ok());
    saver = start();
    EXPECT_EQ(brisquelle::offer_position_save(saver, save("video000000", 10, 100)), std::nullopt);
    brisquelle::close_position_saver(saver);
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(brisquelle::take_saver_reply(saver), std::nullopt);
}

TEST_F(PositionSaver, AFullQueueLosesTheNewestRecordOnly) {
    PositionSaverHandle saver = start();
    testing_library::RawConnection holder(path);
    holder.exec("BEGIN IMMEDIATE");
    ASSERT_EQ(brisquelle::offer_position_save(saver, save("video000000", 1, 100)), std::nullopt);
    // Wait (bounded) until the saver has taken the first record; it then waits on the lock for up to 3 s.
    const auto deadline = std::chrono::steady_clock::now() + brisquelle::testing::kPromptly;
    while (saver.queued() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(saver.queued(), 0u);

    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(brisquelle::offer_position_save(saver, save(fmt::format("video{:06}", i), i, 100)), std::nullopt);
    EXPECT_EQ(brisquelle::offer_position_save(saver, save("video000017", 17, 100)),
              "Position non enregistrée : stockage occupé.");
    holder.exec("ROLLBACK");
    brisquelle::close_position_saver(saver);

    std::vector<std::string> expected;
    for (int i = 0; i <= 16; ++i) expected.push_back(fmt::format("video{:06}|{}.0", i, i == 0 ? 1 : i));
    EXPECT_EQ(rows(db, "SELECT video_id,position FROM playback_progress ORDER BY video_id"), expected);
    EXPECT_EQ(brisquelle::take_saver_reply(saver), std::nullopt);
}

TEST_F(PositionSaver, ClosedOrGoneSaverDropsRecordsWithTheirTexts) {
    PositionSaverHandle saver = start();
    brisquelle::close_position_saver(saver);
    brisquelle::close_position_saver(saver);  // a second close does nothing
    EXPECT_EQ(brisquelle::offer_position_save(saver, save("video000000", 1, 100)), "Sauvegarde fermée");

    fx::write_file(dir / "broken.sqlite", std::string(4096, 'x'));
    brisquelle::Result<PositionSaverHandle> broken = brisquelle::start_position_saver(dir / "broken.sqlite");
    ASSERT_TRUE(broken.ok());
    broken->wait_until_ended();  // the saver ends by itself when it cannot open the library
    EXPECT_EQ(brisquelle::take_saver_reply(*broken), "file is not a database");
    EXPECT_EQ(brisquelle::offer_position_save(*broken, save("video000000", 1, 100)),
              "Position non enregistrée : stockage occupé.");
    brisquelle::close_position_saver(*broken);
}

// A history view goes through the same queue: the positions sent after it find the video in the history, and its
// outcome comes back once written; a saver that cannot open the library answers the views it had taken.
TEST_F(PositionSaver, HistoryViewIsWrittenBeforeThePositionsSentAfterIt) {
    PositionSaverHandle saver = start();
    brisquelle::VideoEntry entry = save("fresh000000", 0, 0).entry;
    entry.channel = "Chaîne";
    EXPECT_EQ(saver.offer_history_view(entry), std::nullopt);
    EXPECT_EQ(brisquelle::offer_position_save(saver, save("fresh000000", 30, 100)), std::nullopt);
    brisquelle::close_position_saver(saver);
    EXPECT_EQ(rows(db, "SELECT id FROM history WHERE id='fresh000000'"), (std::vector<std::string>{"fresh000000"}));
    EXPECT_EQ(rows(db, "SELECT position FROM playback_progress WHERE video_id='fresh000000'"),
              (std::vector<std::string>{"30.0"}));
    const std::optional<brisquelle::Status> written = saver.take_history_outcome();
    ASSERT_TRUE(written.has_value());
    EXPECT_TRUE(written->ok());
    EXPECT_EQ(saver.take_history_outcome(), std::nullopt);
    EXPECT_EQ(saver.offer_history_view(entry), "Sauvegarde fermée");

    fx::write_file(dir / "broken.sqlite", std::string(4096, 'x'));
    brisquelle::Result<PositionSaverHandle> broken = brisquelle::start_position_saver(dir / "broken.sqlite");
    ASSERT_TRUE(broken.ok());
    broken->wait_until_ended();
    EXPECT_EQ(broken->offer_history_view(entry), "Sauvegarde fermée");
}

// Clearing the history waits for the saver: the views queued before, held up here by another writer, are in the
// library once the wait returns, so the clear that follows removes them. A saver that has ended does not hold
// the wait.
TEST_F(PositionSaver, WaitingUntilWrittenFollowsTheViewsQueuedBefore) {
    PositionSaverHandle saver = start();
    testing_library::RawConnection holder(path);
    holder.exec("BEGIN IMMEDIATE");
    std::vector<std::string> ids;
    for (int i = 0; i < 5; ++i) {
        ids.push_back(fmt::format("fresh{:06}", i));
        EXPECT_EQ(saver.offer_history_view(save(ids.back(), 0, 0).entry), std::nullopt);
    }
    std::jthread release([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder.exec("ROLLBACK");
    });
    fx::finish_within(std::chrono::seconds(30), "waiting for the queued views", [&] { saver.wait_until_written(); });
    EXPECT_EQ(rows(db, "SELECT id FROM history WHERE id LIKE 'fresh%' ORDER BY id"), ids);
    exec(db, "DELETE FROM history");
    brisquelle::close_position_saver(saver);
    EXPECT_EQ(rows(db, "SELECT id FROM history"), std::vector<std::string>{});
    saver.wait_until_written();  // closed: returns at once

    fx::write_file(dir / "broken.sqlite", std::string(4096, 'x'));
    brisquelle::Result<PositionSaverHandle> broken = brisquelle::start_position_saver(dir / "broken.sqlite");
    ASSERT_TRUE(broken.ok());
    fx::finish_within(std::chrono::seconds(30), "waiting on a saver that cannot open its library",
                      [&] { broken->wait_until_written(); });
}

// Moving a handle over a running saver closes that saver first: what it accepted is written, and the
// assignment does not wait on a thread that nobody told to end.
TEST_F(PositionSaver, MovingAHandleOverARunningSaverWritesItsRecordsAndEndsIt) {
    PositionSaverHandle saver = start();
    ASSERT_EQ(brisquelle::offer_position_save(saver, save("video000000", 5, 100)), std::nullopt);
    fx::finish_within(std::chrono::seconds(10), "move-assigning a running saver", [&] { saver = start(); });
    EXPECT_EQ(rows(db, "SELECT video_id,position FROM playback_progress"), (std::vector<std::string>{"video000000|5.0"}));
    ASSERT_EQ(brisquelle::offer_position_save(saver, save("video000001", 6, 100)), std::nullopt);
    PositionSaverHandle moved = std::move(saver);
    EXPECT_EQ(brisquelle::offer_position_save(saver, save("video000002", 7, 100)), "Sauvegarde fermée");
    fx::finish_within(std::chrono::seconds(10), "releasing a running saver", [&] { moved = PositionSaverHandle(); });
    EXPECT_EQ(rows(db, "SELECT video_id FROM playback_progress ORDER BY video_id"),
              (std::vector<std::string>{"video000000", "video000001"}));
}

TEST(StoredProgress, NegativeZeroAndTinyDurations) {
    EXPECT_EQ(brisquelle::stored_progress(save("video000000", 0.1, 0.05)), (brisquelle::PlaybackProgress{0, 0.05, true}));
    EXPECT_EQ(brisquelle::stored_progress(save("video000000", 0.01, 0.05)), (brisquelle::PlaybackProgress{0.01, 0.05, false}));
}

}  // namespace
