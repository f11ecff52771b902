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

// Builds a record with a fixed title and leaves the other entry fields at their defaults. Tests
// that need only a video use its entry and pass zeros for the times.
PositionSave save(std::string id, double position, double duration, bool ended = false) {
    PositionSave record;
    record.entry.id = std::move(id);
    record.entry.title = "Titre";
    record.position = position;
    record.duration = duration;
    record.ended = ended;
    return record;
}

// The outcome of the next window write, waited for (bounded).
std::optional<brisquelle::WriteDone> next_outcome(PositionSaverHandle& saver) {
    // Taking an outcome does not block, so it is polled every 2 ms. The limit of 30 s turns a
    // writer that never answers into a failure that names what was awaited.
    std::optional<brisquelle::WriteDone> done;
    fx::finish_within(std::chrono::seconds(30), "a write's outcome", [&] {
        while (!(done = saver.take_write_outcome())) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    return done;
}

// Gives each test its own library file and a second connection to it, db, for preparing rows and
// reading results while a saver works on the same file. The savers are started by the tests
// themselves, because several need to lock the file or change a setting first.
class PositionSaver : public ::testing::Test {
protected:
    // The saver stores positions only for videos in the history, so twenty are put there,
    // video000000 to video000019. The one extra video is stored without a history row, for the
    // test of that rule.
    void SetUp() override {
        exec(db, "INSERT INTO videos VALUES('notinhistor','t','c','u')");
        for (int i = 0; i < 20; ++i)
            exec(db, fmt::format("INSERT INTO videos VALUES('video{0:06}','t','c','u'); INSERT INTO history(id) "
                                 "VALUES('video{0:06}')",
                                 i));
    }
    // Opening happens on the saver's thread, so success here means only that the thread was
    // started.
    PositionSaverHandle start() {
        brisquelle::Result<PositionSaverHandle> saver = brisquelle::start_position_saver(path);
        EXPECT_TRUE(saver.ok());
        return std::move(saver).value();
    }
    std::vector<std::string> stored() { return rows(db, "SELECT * FROM playback_progress ORDER BY video_id"); }

    // The order of these three members matters: the path is built from the folder and the
    // connection opens the path. They are destroyed in reverse, so the connection is closed before
    // the folder goes.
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
    // An empty result means that the record was accepted into the queue, not that it has been
    // written.
    for (const PositionSave& record : cases) EXPECT_EQ(brisquelle::offer_position_save(saver, record), std::nullopt);
    // Closing waits until the accepted records are written, so the rows can be read right after it
    // without polling.
    brisquelle::close_position_saver(saver);
    // A completed video is stored at position 0 with its duration kept: 125.5 of 120 gives 0.0,
    // 120.0 and 1. With a duration of 0 the end is unknown, so position 40 is kept and not taken
    // as past the end. The time of the update varies, so only its sign is compared.
    EXPECT_EQ(rows(db, "SELECT video_id,position,duration,completed,updated>0 FROM playback_progress ORDER BY video_id"),
              (std::vector<std::string>{
                  "video000000|0.0|120.0|1|1",
                  "video000001|60.0|120.0|0|1",
                  "video000002|0.0|120.0|1|1",
                  "video000003|40.0|0.0|0|1",
                  "video000004|0.0|120.0|1|1",
                  "video000005|0.0|0.0|0|1",
              }));
    // Replies carry errors, so six stored records leave none.
    EXPECT_EQ(brisquelle::take_saver_reply(saver), std::nullopt);
}

TEST_F(PositionSaver, RefusesInvalidRecordsAndKeepsOnlyTheFirstUnreadReply) {
    PositionSaverHandle saver = start();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Covers each way a number can be wrong, negative, not a number or infinite, for the position
    // and for the duration, and an id with a space. Comparisons with NaN are false, so a check
    // written only as "less than zero" would let it through.
    const PositionSave cases[] = {
        save("video000000", -1, 120), save("video000001", nan, 120), save("video000002", inf, 120),
        save("video000003", 10, nan), save("video000004", 10, inf),  save("video000005", 10, -0.5),
        save("bad id", 10, 120),      save("video000006", -inf, 0),
    };
    // The offer does not validate: bad records are accepted into the queue and refused later by
    // the saver, which answers through its reply.
    for (const PositionSave& record : cases) EXPECT_EQ(brisquelle::offer_position_save(saver, record), std::nullopt);
    brisquelle::close_position_saver(saver);
    EXPECT_TRUE(stored().empty());
    // Eight records were refused but only one reply waits: it is kept until read, and the later
    // refusals do not replace it or line up behind it. Reading it empties the slot.
    EXPECT_EQ(brisquelle::take_saver_reply(saver), "Position de lecture invalide");
    EXPECT_EQ(brisquelle::take_saver_reply(saver), std::nullopt);
}

TEST_F(PositionSaver, WritesNothingOutsideTheHistoryOrWithHistoryOff) {
    PositionSaverHandle saver = start();
    // This video is in videos but not in history, so the missing history row is the only reason to
    // skip it.
    EXPECT_EQ(brisquelle::offer_position_save(saver, save("notinhistor", 10, 100)), std::nullopt);
    brisquelle::close_position_saver(saver);
    // Written through the test's own connection between two savers, so the second saver runs with
    // the history already off. Its record is for a video that is in the history, which leaves the
    // setting as the only reason to skip it.
    ASSERT_TRUE(brisquelle::write_history_enabled(db, false).ok());
    saver = start();
    EXPECT_EQ(brisquelle::offer_position_save(saver, save("video000000", 10, 100)), std::nullopt);
    brisquelle::close_position_saver(saver);
    EXPECT_TRUE(stored().empty());
    // Skipping a record for either reason is normal and not reported as an error.
    EXPECT_EQ(brisquelle::take_saver_reply(saver), std::nullopt);
}

TEST_F(PositionSaver, AFullQueueLosesTheNewestRecordOnly) {
    PositionSaverHandle saver = start();
    testing_library::RawConnection holder(path);
    // With the write lock held elsewhere the saver cannot finish its first record, so whatever is
    // offered next stays in the queue.
    holder.exec("BEGIN IMMEDIATE");
    ASSERT_EQ(brisquelle::offer_position_save(saver, save("video000000", 1, 100)), std::nullopt);
    // Wait (bounded) until the saver has taken the first record; it then waits on the lock for up to 3 s.
    const auto deadline = std::chrono::steady_clock::now() + brisquelle::testing::kPromptly;
    // The first record must have left the queue before it is filled. If it still took a place, one
    // of the sixteen offers below would be refused and the test would depend on timing.
    while (saver.queued() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(saver.queued(), 0u);

    // These sixteen fill the queue while the saver is stuck on the first record; the next offer is
    // the one too many.
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(brisquelle::offer_position_save(saver, save(fmt::format("video{:06}", i), i, 100)), std::nullopt);
    // A full queue refuses at once with a text instead of making the caller wait, and the records
    // already in it stay.
    EXPECT_EQ(brisquelle::offer_position_save(saver, save("video000017", 17, 100)),
              "Position non enregistrée : stockage occupé.");
    holder.exec("ROLLBACK");
    brisquelle::close_position_saver(saver);

    std::vector<std::string> expected;
    // The first record was saved at position 1 and the others at their own number, so both
    // video000000 and video000001 have 1.0 and the last is video000016 with 16.0. There is no
    // video000017.
    for (int i = 0; i <= 16; ++i) expected.push_back(fmt::format("video{:06}|{}.0", i, i == 0 ? 1 : i));
    EXPECT_EQ(rows(db, "SELECT video_id,position FROM playback_progress ORDER BY video_id"), expected);
    // The refusal was already returned by the offer, so it is not reported a second time as a
    // reply.
    EXPECT_EQ(brisquelle::take_saver_reply(saver), std::nullopt);
}

TEST_F(PositionSaver, ClosedOrGoneSaverDropsRecordsWithTheirTexts) {
    PositionSaverHandle saver = start();
    brisquelle::close_position_saver(saver);
    brisquelle::close_position_saver(saver);  // a second close does nothing
    EXPECT_EQ(brisquelle::offer_position_save(saver, save("video000000", 1, 100)), "Sauvegarde fermée");

    fx::write_file(dir / "broken.sqlite", std::string(4096, 'x'));
    // Starting succeeds even though the file is unusable, because the library is opened on the
    // thread. The failure arrives later as a reply.
    brisquelle::Result<PositionSaverHandle> broken = brisquelle::start_position_saver(dir / "broken.sqlite");
    ASSERT_TRUE(broken.ok());
    broken->wait_until_ended();  // the saver ends by itself when it cannot open the library
    EXPECT_EQ(brisquelle::take_saver_reply(*broken),
              "La bibliothèque " + (dir / "broken.sqlite").string() +
                  " ne peut pas être ouverte : fichier endommagé ou d’un autre format. Elle n’a pas été modifiée : "
                  "déplacez-la ou renommez-la, puis relancez Brisquelle pour en commencer une nouvelle.");
    EXPECT_EQ(broken->offer_write(brisquelle::MarkFeedSeenWrite{}).error().message,
              brisquelle::kWriterClosedText);
    // The thread has ended but this handle was not closed, so the offer gives the text for a busy
    // store and not the one for a closed saver.
    EXPECT_EQ(brisquelle::offer_position_save(*broken, save("video000000", 1, 100)),
              "Position non enregistrée : stockage occupé.");
    // Closing must also work when the thread has already ended by itself.
    brisquelle::close_position_saver(*broken);
}

// A history view goes through the same queue: the positions sent after it find the video in the history, and its
// outcome comes back once written; a saver that cannot open the library answers the views it had taken.
TEST_F(PositionSaver, HistoryViewIsWrittenBeforeThePositionsSentAfterIt) {
    PositionSaverHandle saver = start();
    // This video is not among the fixture's rows, so only the view can put it into the history.
    brisquelle::VideoEntry entry = save("fresh000000", 0, 0).entry;
    entry.channel = "Chaîne";
    EXPECT_EQ(saver.offer_history_view(entry), std::nullopt);
    // Written before the view, this position would be skipped without a reply, as for any video
    // outside the history. Finding it stored therefore proves the order.
    EXPECT_EQ(brisquelle::offer_position_save(saver, save("fresh000000", 30, 100)), std::nullopt);
    brisquelle::close_position_saver(saver);
    EXPECT_EQ(rows(db, "SELECT id FROM history WHERE id='fresh000000'"), (std::vector<std::string>{"fresh000000"}));
    EXPECT_EQ(rows(db, "SELECT position FROM playback_progress WHERE video_id='fresh000000'"),
              (std::vector<std::string>{"30.0"}));
    // The outcome outlives the close and can be taken once; a second call finds nothing.
    const std::optional<brisquelle::Status> written = saver.take_history_outcome();
    ASSERT_TRUE(written.has_value());
    EXPECT_TRUE(written->ok());
    EXPECT_EQ(saver.take_history_outcome(), std::nullopt);
    EXPECT_EQ(saver.offer_history_view(entry), "Sauvegarde fermée");

    fx::write_file(dir / "broken.sqlite", std::string(4096, 'x'));
    brisquelle::Result<PositionSaverHandle> broken = brisquelle::start_position_saver(dir / "broken.sqlite");
    ASSERT_TRUE(broken.ok());
    broken->wait_until_ended();
    // A view offered after the thread has ended by itself gets the closed text, where a position
    // in the same state gets the text for a busy store.
    EXPECT_EQ(broken->offer_history_view(entry), "Sauvegarde fermée");
}

// The window's writes go through the same queue, in order, each with its outcome: clearing the history queued
// after views that a lock held up removes them too.
TEST_F(PositionSaver, WindowWritesAreStoredInOrderWithTheirOutcomes) {
    const std::string channel = "UCaaaaaaaaaaaaaaaaaaaaaa";
    brisquelle::VideoEntry kept = save("kept0000000", 0, 0).entry;
    kept.channel_id = channel;
    // A second channel with one unseen item gives the writes something to mark as seen and then to
    // unfollow.
    exec(db, "INSERT INTO subscriptions(id,name,logo) VALUES('UCbbbbbbbbbbbbbbbbbbbbbb','Deux','l');"
             "INSERT INTO videos VALUES('itemVideo01','t','c','u');"
             "INSERT INTO subscription_items VALUES('itemVideo01','UCbbbbbbbbbbbbbbbbbbbbbb',5,5,0,0)");
    PositionSaverHandle saver = start();
    std::vector<std::string> fresh;
    {
        // The lock keeps the writes waiting until everything has been offered. The result then
        // depends on the order in the queue and not on how fast the writer is.
        testing_library::RawConnection holder(path);
        holder.exec("BEGIN IMMEDIATE");
        for (int i = 0; i < 3; ++i) {
            fresh.push_back(fmt::format("fresh{:06}", i));
            EXPECT_EQ(saver.offer_history_view(save(fresh.back(), 0, 0).entry), std::nullopt);
        }
        // The order carries meaning: the favorite on video000001 is set and then removed, the
        // channel is followed before its details change, and the clearing comes last so that it
        // meets the views queued ahead of it.
        const brisquelle::LibraryWrite writes[] = {
            brisquelle::SettingWrite{brisquelle::kAutoplaySetting, 0},
            brisquelle::SettingWrite{brisquelle::kBufferSecondsSetting, 60},
            brisquelle::FavoriteWrite{kept, true},
            brisquelle::FavoriteWrite{save("video000001", 0, 0).entry, true},
            brisquelle::FavoriteWrite{save("video000001", 0, 0).entry, false},
            brisquelle::FollowWrite{{channel, "Un", ""}, std::string("kept0000000")},
            brisquelle::ChannelDetailsWrite{{channel, "Un bis", "https://yt3.ggpht.com/a"}},
            brisquelle::ChannelDetailsWrite{{"UCzzzzzzzzzzzzzzzzzzzzzz", "Personne", ""}},
            brisquelle::MarkFeedSeenWrite{},
            brisquelle::UnfollowWrite{"UCbbbbbbbbbbbbbbbbbbbbbb"},
            brisquelle::ClearHistoryWrite{},
        };
        // Serials must grow strictly, starting above 0, so that each accepted write can be told
        // from the ones before it.
        std::uint64_t last = 0;
        for (const brisquelle::LibraryWrite& write : writes) {
            brisquelle::Result<std::uint64_t> serial = saver.offer_write(write);
            ASSERT_TRUE(serial.ok());
            EXPECT_GT(*serial, last);
            last = *serial;
        }
    }  // the lock goes: everything is written
    brisquelle::close_position_saver(saver);

    std::vector<std::string> outcomes;
    // The outcomes are still readable after the close and come in the order of the offers, one for
    // each write.
    while (std::optional<brisquelle::WriteDone> done = saver.take_write_outcome()) {
        outcomes.push_back(fmt::format("{} {} {}", brisquelle::write_kind(done->write),
                                       done->status.ok() ? "ok" : done->status.error().message, done->changed));
    }
    // The changed flag does not mean that a row was written: the settings report false although
    // they were stored. Here it is true for new details of a followed channel and for the
    // clearing. Details for a channel that is not followed are no error, they give ok and false.
    EXPECT_EQ(outcomes, (std::vector<std::string>{"setting ok false", "setting ok false", "favorite ok false",
                                                   "favorite ok false", "favorite ok false", "follow ok false",
                                                   "channel-details ok true", "channel-details ok false",
                                                   "feed-seen ok false", "unfollow ok false",
                                                   "clear-history ok true"}));
    EXPECT_EQ(rows(db, "SELECT key,value FROM settings ORDER BY key"),
              (std::vector<std::string>{"autoplay|0", "buffer_seconds|60"}));
    EXPECT_EQ(rows(db, "SELECT id FROM favorites"), std::vector<std::string>{"kept0000000"});
    // The second channel is gone with its unfollow, and the followed one has the name and logo
    // from the later write in place of "Un" and an empty logo.
    EXPECT_EQ(rows(db, "SELECT id,name,logo FROM subscriptions"),
              std::vector<std::string>{channel + "|Un bis|https://yt3.ggpht.com/a"});
    EXPECT_EQ(rows(db, "SELECT video_id,channel_id FROM video_channels"),
              std::vector<std::string>{"kept0000000|" + channel});
    // The views queued before the clearing are gone with the rest of the history, and so are the videos nothing
    // refers to any more.
    EXPECT_TRUE(rows(db, "SELECT id FROM history").empty());
    // Only the favorite keeps its video. The twenty seeded videos, the three fresh ones,
    // notinhistor and itemVideo01 have lost their last reference or never had one.
    EXPECT_EQ(rows(db, "SELECT id FROM videos ORDER BY id"), std::vector<std::string>{"kept0000000"});
    EXPECT_TRUE(saver.take_history_outcome().has_value());
}

// Another connection holds the write lock for longer than the busy time-out: the view, the position and the
// window's write wait for it, nothing is reported meanwhile, and all of them are stored once it is free.
TEST_F(PositionSaver, WritesMeetingAHeldLockAreStoredOnceItIsFree) {
    PositionSaverHandle saver = start();
    // Held by pointer so that the test can close it at a chosen moment; closing a connection rolls
    // back its open transaction and frees the lock.
    auto holder = std::make_unique<testing_library::RawConnection>(path);
    holder->exec("BEGIN IMMEDIATE");
    // The three kinds of work answer in different places: a view through the history outcome, a
    // position through the reply, a window write through its own outcome.
    EXPECT_EQ(saver.offer_history_view(save("fresh000000", 0, 0).entry), std::nullopt);
    EXPECT_EQ(brisquelle::offer_position_save(saver, save("fresh000000", 42, 100)), std::nullopt);
    ASSERT_TRUE(saver.offer_write(brisquelle::SettingWrite{brisquelle::kHomeDiscoverSetting, 0}).ok());
    // The window's writes are taken however many wait: the user's choices are never dropped.
    for (unsigned i = 0; i <= brisquelle::kPositionSaveQueue; ++i)
        ASSERT_TRUE(saver.offer_write(brisquelle::SettingWrite{brisquelle::kBufferSecondsSetting, 15}).ok()) << i;
    // Longer than the busy time-out of 3000 ms, so at least one attempt has run into it before the
    // checks that nothing was reported. A writer that gave up after one time-out would have
    // answered by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_EQ(saver.take_history_outcome(), std::nullopt);
    EXPECT_EQ(brisquelle::take_saver_reply(saver), std::nullopt);
    EXPECT_FALSE(saver.take_write_outcome().has_value());
    holder.reset();

    // The view and the position were queued before this write, so its outcome means that both are
    // done. The checks that follow need no waiting of their own.
    std::optional<brisquelle::WriteDone> setting = next_outcome(saver);
    ASSERT_TRUE(setting.has_value());
    EXPECT_TRUE(setting->status.ok());
    const std::optional<brisquelle::Status> view = saver.take_history_outcome();
    ASSERT_TRUE(view.has_value());
    EXPECT_TRUE(view->ok());
    EXPECT_EQ(brisquelle::take_saver_reply(saver), std::nullopt);
    EXPECT_EQ(rows(db, "SELECT id FROM history WHERE id='fresh000000'"), std::vector<std::string>{"fresh000000"});
    EXPECT_EQ(rows(db, "SELECT position FROM playback_progress WHERE video_id='fresh000000'"),
              std::vector<std::string>{"42.0"});
    EXPECT_EQ(rows(db, "SELECT value FROM settings WHERE key='home_discover'"), std::vector<std::string>{"0"});
    // The repeated buffer writes may still be in the queue at this point, so the saver is closed
    // before their result is read.
    brisquelle::close_position_saver(saver);
    EXPECT_EQ(rows(db, "SELECT value FROM settings WHERE key='buffer_seconds'"), std::vector<std::string>{"15"});
}

// Closing waits a bounded time for a lock: what it frees meanwhile is stored, what it still holds is given up
// with the lock's reason.
TEST_F(PositionSaver, CloseStoresWhatALockFreesInTimeAndGivesUpTheRest) {
    for (const bool freed : {true, false}) {
        SCOPED_TRACE(freed ? "freed during the close" : "held past the close");
        // Both rounds share one library, so the settings stored by the first round must go before
        // the second.
        exec(db, "DELETE FROM settings");
        PositionSaverHandle saver = start();
        auto holder = std::make_unique<testing_library::RawConnection>(path);
        holder->exec("BEGIN IMMEDIATE");
        ASSERT_TRUE(saver.offer_write(brisquelle::SettingWrite{brisquelle::kAutoplaySetting, 0}).ok());
        ASSERT_TRUE(saver.offer_write(brisquelle::SettingWrite{brisquelle::kHomeDiscoverSetting, 0}).ok());
        // Declared outside the condition so that it can be joined after the close. In the round
        // where the lock is held it never gets a thread and is not joinable.
        std::jthread release;
        if (freed) {
            release = std::jthread([&holder] {
                // The pause lets the close begin while the lock is still held, so the release
                // happens during its wait.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                holder.reset();
            });
        }
        fx::finish_within(std::chrono::seconds(30), "closing the writer",
                          [&] { brisquelle::close_position_saver(saver); });
        // The thread resets holder through a reference, so it must have finished before this one
        // touches the same pointer.
        if (release.joinable()) release.join();
        // Does nothing when the thread has already released the lock. In the other round it frees
        // the lock only now, after the close has given up.
        holder.reset();
        std::vector<std::string> outcomes;
        while (std::optional<brisquelle::WriteDone> done = saver.take_write_outcome())
            outcomes.push_back(done->status.ok() ? "ok" : done->status.error().message);
        if (freed) {
            EXPECT_EQ(outcomes, (std::vector<std::string>{"ok", "ok"}));
            EXPECT_EQ(rows(db, "SELECT key FROM settings ORDER BY key"),
                      (std::vector<std::string>{"autoplay", "home_discover"}));
        } else {
            const std::string busy = "bibliothèque occupée par une autre écriture";
            // Each write given up still gets its outcome, so the window learns about both and
            // neither vanishes without an answer.
            EXPECT_EQ(outcomes, (std::vector<std::string>{busy, busy}));
            EXPECT_TRUE(rows(db, "SELECT key FROM settings").empty());
        }
    }
}

// A full volume: every write fails with its reason in French, and what was stored before stays.
TEST_F(PositionSaver, AFullVolumeRefusesEachWriteAndKeepsWhatWasStored) {
    // Declared before the mount that sits inside it, so the volume is released first.
    fx::TempDir volume_parent;
    fx::TmpfsMount volume(volume_parent / "volume", "2M");
    // Mounting needs rights that are often missing, so the test is skipped with the reason instead
    // of failing.
    if (!volume.mounted()) GTEST_SKIP() << volume.reason();
    const std::filesystem::path library = volume_parent / "volume" / "library.sqlite";
    {
        // Puts in the rows that must survive, while there is still room, and closes before the
        // saver starts.
        brisquelle::LibraryConnection stored = testing_library::open_or_fail(library);
        exec(stored, "INSERT INTO videos VALUES('video000000','t','c','u');"
                     "INSERT INTO history(id) VALUES('video000000'); INSERT INTO favorites(id) VALUES('video000000')");
    }
    brisquelle::Result<PositionSaverHandle> saver = brisquelle::start_position_saver(library);
    ASSERT_TRUE(saver.ok());
    // A write that changes nothing: once it is answered, the writer has opened the library.
    ASSERT_TRUE(saver->offer_write(brisquelle::MarkFeedSeenWrite{}).ok());
    // Waiting here matters: if the volume were filled before the writer had opened the library,
    // the open could fail instead of the writes.
    std::optional<brisquelle::WriteDone> opened = next_outcome(*saver);
    ASSERT_TRUE(opened.has_value() && opened->status.ok());
    // The journal is emptied first, so that a write needs room the volume no longer has.
    {
        brisquelle::LibraryConnection other = testing_library::open_or_fail(library);
        // TRUNCATE cuts the journal file to zero bytes. Without it a write could reuse space that
        // the file already holds and succeed on a full volume.
        exec(other, "PRAGMA wal_checkpoint(TRUNCATE)");
    }
    fx::fill_volume(volume_parent / "volume" / "filler");

    // One write of each kind, since each reports its failure in its own way. All three are
    // accepted, because the offer only queues them.
    ASSERT_EQ(saver->offer_history_view(save("fresh000000", 0, 0).entry), std::nullopt);
    ASSERT_EQ(brisquelle::offer_position_save(*saver, save("video000000", 30, 100)), std::nullopt);
    ASSERT_TRUE(saver->offer_write(brisquelle::FavoriteWrite{save("fresh000000", 0, 0).entry, true}).ok());
    brisquelle::close_position_saver(*saver);
    const std::optional<brisquelle::Status> view = saver->take_history_outcome();
    ASSERT_TRUE(view.has_value());
    ASSERT_FALSE(view->ok());
    EXPECT_EQ(view->error().message, "disque plein");
    // The position is for a video already in the history, so it is really attempted and not
    // skipped, and the failure reaches the reply.
    EXPECT_EQ(brisquelle::take_saver_reply(*saver), "disque plein");
    const std::optional<brisquelle::WriteDone> favourite = saver->take_write_outcome();
    ASSERT_TRUE(favourite.has_value());
    ASSERT_FALSE(favourite->status.ok());
    EXPECT_EQ(favourite->status.error().message, "disque plein");

    // Gives the volume its room back, because opening the library again may need to create its
    // journal files.
    std::filesystem::remove(volume_parent / "volume" / "filler");
    brisquelle::LibraryConnection after = testing_library::open_or_fail(library);
    // Only the rows stored at the start remain: no part of the three failed writes is visible.
    EXPECT_EQ(rows(after, "SELECT id FROM history"), std::vector<std::string>{"video000000"});
    EXPECT_EQ(rows(after, "SELECT id FROM favorites"), std::vector<std::string>{"video000000"});
    EXPECT_TRUE(rows(after, "SELECT * FROM playback_progress").empty());
}

// Moving a handle over a running saver closes that saver first: what it accepted is written, and the
// assignment does not wait on a thread that nobody told to end.
TEST_F(PositionSaver, MovingAHandleOverARunningSaverWritesItsRecordsAndEndsIt) {
    PositionSaverHandle saver = start();
    ASSERT_EQ(brisquelle::offer_position_save(saver, save("video000000", 5, 100)), std::nullopt);
    // The right side runs first, so for a moment two savers work on the same file. The assignment
    // then has to close the old one, and the limit turns an endless wait into a failure.
    fx::finish_within(std::chrono::seconds(10), "move-assigning a running saver", [&] { saver = start(); });
    // Read straight after the assignment: the record is there only if the old saver was emptied
    // and ended before the assignment returned.
    EXPECT_EQ(rows(db, "SELECT video_id,position FROM playback_progress"), (std::vector<std::string>{"video000000|5.0"}));
    ASSERT_EQ(brisquelle::offer_position_save(saver, save("video000001", 6, 100)), std::nullopt);
    PositionSaverHandle moved = std::move(saver);
    // A handle that has been moved from behaves like a closed one: it refuses with a text, and the
    // record does not reach the saver that now belongs to the other handle.
    EXPECT_EQ(brisquelle::offer_position_save(saver, save("video000002", 7, 100)), "Sauvegarde fermée");
    // Assigning an empty handle is enough to write what was accepted and end the thread, without
    // an explicit close.
    fx::finish_within(std::chrono::seconds(10), "releasing a running saver", [&] { moved = PositionSaverHandle(); });
    EXPECT_EQ(rows(db, "SELECT video_id FROM playback_progress ORDER BY video_id"),
              (std::vector<std::string>{"video000000", "video000001"}));
}

TEST(StoredProgress, NegativeZeroAndTinyDurations) {
    // The rule has no minimum duration: 0.1 is past an end of 0.05, so the result is position 0
    // and completed. In the next case 0.01 is before that end and is kept as it is.
    EXPECT_EQ(brisquelle::stored_progress(save("video000000", 0.1, 0.05)), (brisquelle::PlaybackProgress{0, 0.05, true}));
    EXPECT_EQ(brisquelle::stored_progress(save("video000000", 0.01, 0.05)), (brisquelle::PlaybackProgress{0.01, 0.05, false}));
}

}  // namespace
