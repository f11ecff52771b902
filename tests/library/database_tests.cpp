// Opening the library: the schema on a new file, its configuration, the one-time baseline migration of an older
// file, and the failures that reach the caller as text.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>

#include "library/database.h"
#include "library/settings.h"
#include "fixtures/fixtures.h"
#include "library_support.h"

namespace {

namespace fx = brisquelle::testing;

using brisquelle::open_library;
using testing_library::RawConnection;
using testing_library::rows;

const char* const kColumns =
    "SELECT m.name,p.name,p.type,p.\"notnull\",p.dflt_value,p.pk FROM sqlite_master m "
    "JOIN pragma_table_info(m.name) p WHERE m.type='table' ORDER BY m.name,p.cid";
// Sorted by the number SQLite gives each key within its table, which is not the column order:
// subscription_items lists channel_id before video_id.
const char* const kForeignKeys =
    "SELECT m.name,f.\"from\",f.\"table\",f.\"to\",f.on_delete FROM sqlite_master m "
    "JOIN pragma_foreign_key_list(m.name) f WHERE m.type='table' ORDER BY m.name,f.id";
// The automatic indexes behind TEXT primary keys have no SQL text, so the last condition leaves
// them out. Without an ORDER BY the rows come in the order of the schema table, and
// kExpectedIndexes repeats that order.
const char* const kIndexes = "SELECT name,tbl_name,sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL";

// Used for new files and for migrated ones, so both paths must end with the same tables, column
// order and defaults. A primary key shows NOT NULL as 0 because SQLite does not imply it for a
// TEXT key. NULL in the default field means that no default is declared. A column added to the
// schema needs its line here, at its place in the sort.
const std::vector<std::string> kExpectedColumns = {
    "favorites|id|TEXT|0|NULL|1",
    "favorites|saved|INTEGER|1|unixepoch()|0",
    "feed_checks|channel_id|TEXT|0|NULL|1",
    "feed_checks|attempted|INTEGER|1|0|0",
    "feed_checks|succeeded|INTEGER|1|0|0",
    "history|id|TEXT|0|NULL|1",
    "history|viewed|INTEGER|1|unixepoch()|0",
    "playback_progress|video_id|TEXT|0|NULL|1",
    "playback_progress|position|REAL|1|NULL|0",
    "playback_progress|duration|REAL|1|NULL|0",
    "playback_progress|completed|INTEGER|1|0|0",
    "playback_progress|updated|INTEGER|1|NULL|0",
    "settings|key|TEXT|0|NULL|1",
    "settings|value|TEXT|1|NULL|0",
    "subscription_baselines|channel_id|TEXT|0|NULL|1",
    "subscription_baselines|published|INTEGER|1|NULL|0",
    "subscription_items|video_id|TEXT|0|NULL|1",
    "subscription_items|channel_id|TEXT|1|NULL|0",
    "subscription_items|published|INTEGER|1|NULL|0",
    "subscription_items|detected|INTEGER|1|NULL|0",
    "subscription_items|seen|INTEGER|1|0|0",
    "subscription_items|announced|INTEGER|1|0|0",
    "subscription_marks|video_id|TEXT|0|NULL|1",
    "subscription_marks|channel_id|TEXT|1|NULL|0",
    "subscription_marks|seen|INTEGER|1|0|0",
    "subscription_marks|announced|INTEGER|1|0|0",
    "subscriptions|id|TEXT|0|NULL|1",
    "subscriptions|name|TEXT|1|NULL|0",
    "subscriptions|logo|TEXT|1|NULL|0",
    "subscriptions|added|INTEGER|1|unixepoch()|0",
    "video_channels|video_id|TEXT|0|NULL|1",
    "video_channels|channel_id|TEXT|1|NULL|0",
    "videos|id|TEXT|0|NULL|1",
    "videos|title|TEXT|1|NULL|0",
    "videos|channel|TEXT|1|NULL|0",
    "videos|thumbnail|TEXT|1|NULL|0",
};

// NO ACTION is what SQLite reports for a key without an ON DELETE clause: such a row blocks the
// deletion of its video instead of going with it. The video_id of subscription_marks and both
// columns of video_channels are absent because they reference nothing, so those rows can name a
// video that is not stored.
const std::vector<std::string> kExpectedForeignKeys = {
    "favorites|id|videos|id|NO ACTION",
    "feed_checks|channel_id|subscriptions|id|CASCADE",
    "history|id|videos|id|NO ACTION",
    "playback_progress|video_id|videos|id|CASCADE",
    "subscription_baselines|channel_id|subscriptions|id|CASCADE",
    "subscription_items|channel_id|subscriptions|id|CASCADE",
    "subscription_items|video_id|videos|id|CASCADE",
    "subscription_marks|channel_id|subscriptions|id|CASCADE",
};

// SQLite keeps the text of each CREATE INDEX statement, so the comparison covers the indexed
// columns and the sort direction, and even a change of spacing inside the parentheses fails it.
const std::vector<std::string> kExpectedIndexes = {
    "subscription_items_date|subscription_items|CREATE INDEX subscription_items_date ON "
    "subscription_items(published DESC)",
    "history_viewed|history|CREATE INDEX history_viewed ON history(viewed)",
    "favorites_saved|favorites|CREATE INDEX favorites_saved ON favorites(saved)",
};

// Two levels of folders are missing below the temporary one, so the open has to create both before
// SQLite can create the file. A new file must reach the current version in this single open.
TEST(LibraryOpen, NewFileGetsTheWholeSchemaAndItsMissingFolders) {
    fx::TempDir dir;
    const auto path = dir / "data" / "Brisquelle" / "library.sqlite";
    brisquelle::LibraryConnection db = testing_library::open_or_fail(path);
    ASSERT_TRUE(db.valid());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(rows(db, kColumns), kExpectedColumns);
    EXPECT_EQ(rows(db, kForeignKeys), kExpectedForeignKeys);
    EXPECT_EQ(rows(db, kIndexes), kExpectedIndexes);
    // The journal mode is stored in the file, but foreign_keys and busy_timeout belong to a
    // connection. They are therefore read through the connection under test; a RawConnection would
    // show its own values.
    EXPECT_EQ(rows(db, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_EQ(rows(db, "PRAGMA foreign_keys"), std::vector<std::string>{"1"});
    EXPECT_EQ(rows(db, "PRAGMA busy_timeout"), std::vector<std::string>{"3000"});
    EXPECT_EQ(rows(db, "PRAGMA user_version"), std::vector<std::string>{"2"});
    // The table exists but stays empty, since a new file has no feed items to derive a baseline
    // from.
    EXPECT_TRUE(rows(db, "SELECT * FROM subscription_baselines").empty());
}

// One video is held by a favorite and must survive a delete; the other has only a progress row,
// which must go with it. The channel has a mark, a baseline and a feed check, which must all go
// with the subscription.
TEST(LibraryOpen, ForeignKeysCascadeAndProtectAsDeclared) {
    fx::TempDir dir;
    brisquelle::LibraryConnection db = testing_library::open_or_fail(dir / "library.sqlite");
    const std::string channel = "UCaaaaaaaaaaaaaaaaaaaaaa";
    // Rows without a column list rely on the column order in kExpectedColumns. The mark names a
    // video that is not in videos, which the schema allows because that column has no foreign key.
    testing_library::exec(db,
                          "INSERT INTO videos VALUES('fav00000000','t','c','u'),('res00000000','t','c','u');"
                          "INSERT INTO favorites(id) VALUES('fav00000000');"
                          "INSERT INTO playback_progress VALUES('res00000000',10,100,0,1);"
                          "INSERT INTO subscriptions(id,name,logo) VALUES('" + channel + "','n','');"
                          "INSERT INTO subscription_marks(video_id,channel_id) VALUES('gone0000000','" + channel + "');"
                          "INSERT INTO subscription_baselines VALUES('" + channel + "',5);"
                          "INSERT INTO feed_checks(channel_id) VALUES('" + channel + "');"
                          "INSERT INTO video_channels VALUES('res00000000','" + channel + "');");

    char* message = nullptr;
    // Calls SQLite directly because the exec helper would turn the expected refusal into a test
    // failure. The favorite's key has no cascade, so the delete is refused as long as the favorite
    // exists.
    EXPECT_EQ(sqlite3_exec(db.get(), "DELETE FROM videos WHERE id='fav00000000'", nullptr, nullptr, &message),
              SQLITE_CONSTRAINT);
    EXPECT_STREQ(message, "FOREIGN KEY constraint failed");
    sqlite3_free(message);

    // The favorite's video is still there and is left out of this delete, which would otherwise be
    // refused again.
    testing_library::exec(db, "DELETE FROM videos WHERE id='res00000000'; DELETE FROM subscriptions;");
    EXPECT_TRUE(rows(db, "SELECT * FROM playback_progress").empty());
    // Checks three tables at once. A UNION needs the same number of columns on each side, so the
    // two shorter selects are padded with zeros to the four columns of subscription_marks.
    EXPECT_TRUE(rows(db, "SELECT * FROM subscription_marks UNION ALL SELECT channel_id,0,0,0 FROM feed_checks "
                         "UNION ALL SELECT channel_id,0,0,0 FROM subscription_baselines")
                    .empty());
    EXPECT_EQ(rows(db, "SELECT * FROM video_channels").size(), 1u);  // outlives both rows it describes
}

// A library from before baselines: items and marks but no subscription_baselines table.
void make_legacy_library(const std::filesystem::path& path) {
    // Built through a raw connection because open_library would create the current schema. The
    // user_version is never set, so it stays at SQLite's default of 0.
    RawConnection raw(path);
    // Channel B has one item, detected at 1000 and published at 900, so its baseline is 1000 and
    // the item predates it. Channel C has no items and so gets no baseline. Item a2 has no mark,
    // which lets the test see items and marks updated separately. These numbers are repeated in
    // the expectations of the tests that open this file.
    raw.exec(
        "CREATE TABLE videos(id TEXT PRIMARY KEY, title TEXT NOT NULL, channel TEXT NOT NULL, thumbnail TEXT NOT NULL);"
        "CREATE TABLE subscriptions(id TEXT PRIMARY KEY, name TEXT NOT NULL, logo TEXT NOT NULL, "
        "added INTEGER NOT NULL DEFAULT (unixepoch()));"
        "CREATE TABLE subscription_items(video_id TEXT PRIMARY KEY REFERENCES videos(id) ON DELETE CASCADE, "
        "channel_id TEXT NOT NULL REFERENCES subscriptions(id) ON DELETE CASCADE, published INTEGER NOT NULL, "
        "detected INTEGER NOT NULL, seen INTEGER NOT NULL DEFAULT 0, announced INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE subscription_marks(video_id TEXT PRIMARY KEY, channel_id TEXT NOT NULL REFERENCES "
        "subscriptions(id) ON DELETE CASCADE, seen INTEGER NOT NULL DEFAULT 0, announced INTEGER NOT NULL DEFAULT 0);"
        "INSERT INTO subscriptions(id,name,logo) VALUES('UCaaaaaaaaaaaaaaaaaaaaaa','A',''),"
        "('UCbbbbbbbbbbbbbbbbbbbbbb','B',''),('UCcccccccccccccccccccccc','C','');"
        "INSERT INTO videos VALUES('a1000000000','t','A',''),('a2000000000','t','A',''),('a3000000000','t','A',''),"
        "('b1000000000','t','B','');"
        // channel A: earliest detection 100, so a1 (published 50) and a2 (published 100) predate the baseline
        "INSERT INTO subscription_items(video_id,channel_id,published,detected) VALUES"
        "('a1000000000','UCaaaaaaaaaaaaaaaaaaaaaa',50,300),('a2000000000','UCaaaaaaaaaaaaaaaaaaaaaa',100,100),"
        "('a3000000000','UCaaaaaaaaaaaaaaaaaaaaaa',150,200),('b1000000000','UCbbbbbbbbbbbbbbbbbbbbbb',900,1000);"
        "INSERT INTO subscription_marks(video_id,channel_id) VALUES('a1000000000','UCaaaaaaaaaaaaaaaaaaaaaa'),"
        "('a3000000000','UCaaaaaaaaaaaaaaaaaaaaaa'),('b1000000000','UCbbbbbbbbbbbbbbbbbbbbbb');");
}

// Flattens three tables into one list so that a single comparison covers everything the baseline
// pass can touch. The leading tag tells the tables apart, and each query sorts by its key to keep
// the list stable. The seen flags are not included.
std::vector<std::string> feed_state(const brisquelle::LibraryConnection& db) {
    std::vector<std::string> state = rows(db, "SELECT 'base',* FROM subscription_baselines ORDER BY channel_id");
    for (auto& line : rows(db, "SELECT 'item',video_id,announced FROM subscription_items ORDER BY video_id"))
        state.push_back(line);
    for (auto& line : rows(db, "SELECT 'mark',video_id,announced FROM subscription_marks ORDER BY video_id"))
        state.push_back(line);
    return state;
}

// Opens the same file several times: the first open migrates it, and the later ones must find
// nothing to do. Each connection lives in its own scope so that it is closed before the next step
// looks at the file.
TEST(LibraryOpen, LegacyFileIsMigratedOnceAndKeptAsItIs) {
    fx::TempDir dir;
    const auto path = dir / "library.sqlite";
    make_legacy_library(path);
    {
        brisquelle::LibraryConnection db = testing_library::open_or_fail(path);
        EXPECT_EQ(rows(db, "PRAGMA user_version"), std::vector<std::string>{"2"});
        // The baseline of A is the smallest of its detection times 300, 100 and 200. Items
        // published at 50 and 100 are not later than 100 and become announced; a3, published at
        // 150, stays at 0 although it was detected after the baseline. For b1, 900 is below 1000,
        // so it becomes 1. Each mark ends with the same flag as the item of its video.
        EXPECT_EQ(feed_state(db), (std::vector<std::string>{
                                      "base|UCaaaaaaaaaaaaaaaaaaaaaa|100",
                                      "base|UCbbbbbbbbbbbbbbbbbbbbbb|1000",
                                      "item|a1000000000|1",
                                      "item|a2000000000|1",
                                      "item|a3000000000|0",
                                      "item|b1000000000|1",
                                      "mark|a1000000000|1",
                                      "mark|a3000000000|0",
                                      "mark|b1000000000|1",
                                  }));
        // The old file lacked several tables, among them history, favorites and settings. The
        // migration has to add them and leave the existing ones with the same columns as in a new
        // file.
        EXPECT_EQ(rows(db, kColumns), kExpectedColumns);
        // An entry added at the baseline after the migration must stay unannounced through later opens.
        testing_library::exec(db,
                              "INSERT INTO videos VALUES('a4000000000','t','A','');"
                              "INSERT INTO subscription_items(video_id,channel_id,published,detected) "
                              "VALUES('a4000000000','UCaaaaaaaaaaaaaaaaaaaaaa',10,2000);");
    }
    std::vector<std::string> before;
    {
        brisquelle::LibraryConnection db = testing_library::open_or_fail(path);
        // Taken after a second open, so it holds the added item a4 as that open left it.
        before = feed_state(db);
    }
    const std::string bytes = fx::read_file(path);  // the last connection folded its journal into the file
    { brisquelle::LibraryConnection untouched = testing_library::open_or_fail(path); }
    // Stricter than comparing rows: an open that rewrote the database file without changing a
    // value that feed_state reads could still be caught here.
    EXPECT_EQ(fx::read_file(path), bytes);
    brisquelle::LibraryConnection again = testing_library::open_or_fail(path);
    EXPECT_EQ(feed_state(again), before);
    // Published at 10, below the baseline of 100, this item is one that a repeated baseline pass
    // would set to 1. The 0 shows that the pass ran only in the first open.
    EXPECT_EQ(rows(again, "SELECT announced FROM subscription_items WHERE video_id='a4000000000'"),
              std::vector<std::string>{"0"});
}

// A file written before versions were numbered has the first version's tables and user_version 0: it takes the
// first migration without the baseline pass, which would announce entries that its own baselines leave new.
TEST(LibraryOpen, UnversionedFileWithBaselinesSkipsTheBaselinePassAndKeepsItsRows) {
    fx::TempDir dir;
    const auto path = dir / "library.sqlite";
    { brisquelle::LibraryConnection made = testing_library::open_or_fail(path); }
    {
        // The file comes from a normal open, so it already has the current tables and indexes, and
        // only its version is set back to 0. The migration steps must therefore cope with objects
        // that exist already.
        RawConnection raw(path);
        // The item is published at 10 against a stored baseline of 100, so running the baseline
        // pass would change both its flag and the flag of its mark to 1. Its detection time of
        // 2000 would also show up if the baseline were derived again.
        raw.exec("PRAGMA user_version=0;"
                 "INSERT INTO subscriptions(id,name,logo) VALUES('UCaaaaaaaaaaaaaaaaaaaaaa','A','');"
                 "INSERT INTO videos VALUES('a1000000000','t','A','');"
                 "INSERT INTO subscription_baselines VALUES('UCaaaaaaaaaaaaaaaaaaaaaa',100);"
                 "INSERT INTO subscription_items(video_id,channel_id,published,detected) "
                 "VALUES('a1000000000','UCaaaaaaaaaaaaaaaaaaaaaa',10,2000);"
                 "INSERT INTO subscription_marks(video_id,channel_id) VALUES('a1000000000','UCaaaaaaaaaaaaaaaaaaaaaa');");
    }
    brisquelle::LibraryConnection db = testing_library::open_or_fail(path);
    EXPECT_EQ(rows(db, "PRAGMA user_version"), std::vector<std::string>{"2"});
    // The same rows as inserted: the baseline is still 100 and nothing became announced.
    EXPECT_EQ(feed_state(db), (std::vector<std::string>{"base|UCaaaaaaaaaaaaaaaaaaaaaa|100", "item|a1000000000|0",
                                                        "mark|a1000000000|0"}));
    EXPECT_EQ(rows(db, kColumns), kExpectedColumns);
}

// Makes the migration fail in the middle, checks that the file is as it was before, then removes
// the obstacle and opens it again. The second half matters because a half-applied migration could
// make the next attempt fail.
TEST(LibraryOpen, AFailedMigrationLeavesTheFileAtItsVersion) {
    fx::TempDir dir;
    const auto path = dir / "library.sqlite";
    make_legacy_library(path);
    const char* const kTableNames = "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name";
    std::vector<std::string> tables;
    {
        RawConnection raw(path);
        // The baseline pass updates subscription_items, which fires this trigger. RAISE(ABORT)
        // makes the statement fail as a constraint error with the given text, which the caller's
        // message then quotes in parentheses. The accent checks that the text comes through as
        // UTF-8.
        raw.exec("CREATE TRIGGER refuse AFTER UPDATE ON subscription_items BEGIN SELECT RAISE(ABORT,'refusé'); END;");
        // The list is taken before the open, to be compared with the tables left after the
        // failure. The trigger is not in it, as the query reads tables only.
        tables = raw.rows(kTableNames);
    }
    // Calls open_library directly, since open_or_fail would report the expected error as a test
    // failure.
    brisquelle::Result<brisquelle::LibraryConnection> refused = open_library(path);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message,
              "La bibliothèque " + path.string() + " ne peut pas être ouverte : contrainte de la bibliothèque non "
              "respectée (refusé). Elle n’a pas été modifiée ; relancez Brisquelle, et déplacez-la si l’erreur "
              "revient.");
    {
        RawConnection raw(path);
        // RAISE(ABORT) undoes only the statement that fired it. The version, the new tables and
        // the flags are all back to their old state only if the whole migration is rolled back.
        EXPECT_EQ(raw.rows("PRAGMA user_version"), std::vector<std::string>{"0"});
        EXPECT_EQ(raw.rows(kTableNames), tables);  // not even the new tables of the migration
        EXPECT_EQ(raw.rows("SELECT count(*) FROM subscription_items WHERE announced=1"), std::vector<std::string>{"0"});
        // With the trigger gone the same file must migrate normally, without any repair in
        // between.
        raw.exec("DROP TRIGGER refuse");
    }
    brisquelle::LibraryConnection db = testing_library::open_or_fail(path);
    EXPECT_EQ(rows(db, "PRAGMA user_version"), std::vector<std::string>{"2"});
    // Channels A and B have items and get a baseline; C has none.
    EXPECT_EQ(rows(db, "SELECT count(*) FROM subscription_baselines"), std::vector<std::string>{"2"});
}

// A file of the first version takes the date indexes and keeps its rows; the lists' newest-first reads then walk
// an index instead of sorting their table.
TEST(LibraryOpen, VersionOneFileTakesTheDateIndexesThatTheListsWalk) {
    fx::TempDir dir;
    const auto path = dir / "library.sqlite";
    { brisquelle::LibraryConnection made = testing_library::open_or_fail(path); }
    {
        RawConnection raw(path);
        // Turns a current file into one of version 1 by removing the two date indexes that the
        // step to version 2 adds. The index on subscription_items stays, because version 1 already
        // has it.
        raw.exec("DROP INDEX history_viewed; DROP INDEX favorites_saved; PRAGMA user_version=1;"
                 "INSERT INTO videos VALUES('a1000000000','t','A',''),('a2000000000','t','A','');"
                 "INSERT INTO history VALUES('a1000000000',20),('a2000000000',10);"
                 "INSERT INTO favorites VALUES('a2000000000',30);");
    }
    brisquelle::LibraryConnection db = testing_library::open_or_fail(path);
    EXPECT_EQ(rows(db, "PRAGMA user_version"), std::vector<std::string>{"2"});
    // The two indexes are created again after subscription_items_date, so the unsorted query gives
    // the same order as for a new file.
    EXPECT_EQ(rows(db, kIndexes), kExpectedIndexes);
    // The view times are 20 for a1 and 10 for a2, so a1 comes first.
    EXPECT_EQ(rows(db, "SELECT id FROM history ORDER BY viewed DESC,rowid DESC"),
              (std::vector<std::string>{"a1000000000", "a2000000000"}));
    for (const char* list : {"history ORDER BY viewed DESC,rowid DESC", "favorites ORDER BY saved DESC,rowid DESC"}) {
        // An index entry ends with the rowid of its row, so walking the index backwards gives both
        // descending orders at once. A separate sort would add a second row to the plan, which is
        // why the plan must have exactly one.
        const std::vector<std::string> plan = rows(db, std::string("EXPLAIN QUERY PLAN SELECT id FROM ") + list);
        ASSERT_EQ(plan.size(), 1u) << list;
        // The id is not part of either date index, so SQLite still reads the table and reports
        // USING INDEX rather than USING COVERING INDEX.
        EXPECT_NE(plan[0].find("USING INDEX"), std::string::npos) << plan[0];
    }
}

// Makes `dir` the working folder for one test, so that a relative library path lands inside it.
class WorkingFolder {
public:
    // The old folder is read in the initializer list, before the body changes it. The working
    // folder belongs to the whole process, so other threads see the change too.
    explicit WorkingFolder(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingFolder() { std::filesystem::current_path(previous_); }
    // A copy would put the old folder back a second time, possibly after another change, so
    // copying is disabled.
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path previous_;
};

TEST(LibraryOpen, APathThatLooksLikeAUriIsAnOrdinaryFileName) {
    fx::TempDir dir;
    // Declared after the temporary folder and so destroyed before it: the process has left that
    // folder by the time the TempDir goes.
    WorkingFolder inside(dir.path());
    // Read as URIs, the first is refused ("no such access mode") and the second is a database in memory that
    // loses every write when it closes.
    for (const char* name : {"file:x?mode=ro/library.sqlite", "file:library.sqlite?mode=memory"}) {
        {
            // The name is passed as a relative path, so it begins with "file:", the prefix by
            // which SQLite recognizes a URI. The slash in the first name makes "file:x?mode=ro" a
            // folder, which the open has to create.
            brisquelle::Result<brisquelle::LibraryConnection> db = open_library(name);
            ASSERT_TRUE(db.ok()) << name << ": " << db.error().message;
            // The write shows that the database is neither read-only nor in memory. The connection
            // closes at the end of this block, before the file is read back.
            ASSERT_TRUE(brisquelle::write_setting(*db, brisquelle::kAutoplaySetting, false).ok()) << name;
        }
        EXPECT_TRUE(std::filesystem::is_regular_file(dir / name)) << name;
        // This path is absolute, so it does not begin with "file:" and is taken as a plain file
        // name here as well. The setting false is stored as the text 0.
        RawConnection raw(dir / name);
        EXPECT_EQ(raw.rows("SELECT key,value FROM settings"), std::vector<std::string>{"autoplay|0"}) << name;
    }
}

TEST(LibraryOpen, FailuresReturnTheirTextAndNoConnection) {
    fx::TempDir dir;
    // These bytes fill a whole page but lack the SQLite header, so SQLite reports that the file is
    // not a database.
    fx::write_file(dir / "garbage.sqlite", std::string(4096, 'x'));
    // A regular file stands where the second case needs a folder, so creating the folder fails
    // with the system's own text, "Not a directory".
    fx::write_file(dir / "plain-file", "x");
    std::filesystem::create_directory(dir / "a-folder");

    // Each says which file, why, and what the user can do.
    const std::string folder = dir.path().string();
    // The last path is built with an explicit length of 8, three letters, the NUL and four
    // letters, because a plain literal would end at the NUL. Its message has no file name, unlike
    // the others.
    struct Case {
        std::filesystem::path path;
        std::string message;
    } cases[] = {
        {dir / "garbage.sqlite",
         "La bibliothèque " + folder + "/garbage.sqlite ne peut pas être ouverte : fichier endommagé ou d’un autre "
         "format. Elle n’a pas été modifiée : déplacez-la ou renommez-la, puis relancez Brisquelle pour en commencer "
         "une nouvelle."},
        {dir / "plain-file" / "library.sqlite",
         "Le dossier " + folder + "/plain-file de la bibliothèque ne peut pas être créé : Not a directory. Vérifiez "
         "que vous pouvez y écrire, puis relancez Brisquelle."},
        {dir / "a-folder",
         "La bibliothèque " + folder + "/a-folder ne peut pas être ouverte : fichier de bibliothèque inaccessible. "
         "Vérifiez que vous pouvez modifier ce fichier et écrire dans son dossier, puis relancez Brisquelle."},
        {dir / std::string("cut\0here", 8) / "library.sqlite", "Chemin de bibliothèque invalide"},
    };
    for (const Case& c : cases) {
        brisquelle::Result<brisquelle::LibraryConnection> db = open_library(c.path);
        ASSERT_FALSE(db.ok()) << c.path;
        EXPECT_EQ(db.error().message, c.message) << c.path;
    }
    // The message for this file says that it was not modified, and this holds it to that.
    EXPECT_EQ(fx::read_file(dir / "garbage.sqlite"), std::string(4096, 'x'));
    EXPECT_FALSE(std::filesystem::exists(dir / "cut"));  // no folder made from the path cut at its NUL
}

TEST(LibraryOpen, AnUnwritableFileAndFolderFailTheOpenAndLoseNothing) {
    fx::TempDir dir;
    const auto folder = dir / "Brisquelle";
    const auto path = folder / "library.sqlite";
    {
        brisquelle::LibraryConnection db = testing_library::open_or_fail(path);
        ASSERT_TRUE(brisquelle::write_setting(db, brisquelle::kAutoplaySetting, false).ok());
    }  // the last connection folds the journal into the file and removes -wal and -shm
    // The reference for the end of the test: neither the failed open nor the read-only one may
    // change a byte.
    const std::string bytes = fx::read_file(path);

    // File modes do not stop root: the immutable attribute does, on the file and on the folder where SQLite
    // would create -wal and -shm.
    std::string why;
    auto file = fx::ImmutableGuard::make(path, &why);
    // Setting the attribute needs rights that not every environment grants. Once it has worked for
    // the file, a failure on the folder is a real error, hence the assertion below.
    if (!file) GTEST_SKIP() << why;
    auto parent = fx::ImmutableGuard::make(folder, &why);
    ASSERT_TRUE(parent) << why;
    brisquelle::Result<brisquelle::LibraryConnection> db = open_library(path);
    ASSERT_FALSE(db.ok());
    EXPECT_EQ(db.error().message,
              "La bibliothèque " + path.string() + " ne peut pas être ouverte : fichier de bibliothèque inaccessible. "
              "Vérifiez que vous pouvez modifier ce fichier et écrire dans son dossier, puis relancez Brisquelle.");
    // The only entry is the library itself, so the failed open left no -wal or -shm file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    // Lifts the attribute from the folder alone; the file keeps its own until its guard is reset
    // below.
    parent.reset();

    // The file alone unwritable: it opens for reading, says so, and every write fails with its reason.
    {
        brisquelle::Result<brisquelle::LibraryConnection> read_only = open_library(path);
        ASSERT_TRUE(read_only.ok()) << read_only.error().message;
        EXPECT_TRUE(read_only->read_only());
        EXPECT_EQ(rows(*read_only, "SELECT key,value FROM settings"), std::vector<std::string>{"autoplay|0"});
        // The open succeeded, so the refusal must come from the write itself. It tries to change
        // the stored 0 to 1, and the last check finds the 0 still there.
        brisquelle::Status written = brisquelle::write_setting(*read_only, brisquelle::kAutoplaySetting, true);
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error().message, "bibliothèque en lecture seule");
    }
    file.reset();

    EXPECT_EQ(fx::read_file(path), bytes);
    brisquelle::LibraryConnection again = testing_library::open_or_fail(path);
    // Being read-only belongs to one connection: once the file is writable again, a new open gives
    // normal access.
    EXPECT_FALSE(again.read_only());
    EXPECT_EQ(rows(again, "SELECT key,value FROM settings"), std::vector<std::string>{"autoplay|0"});
}

TEST(LibraryOpen, WritesWaitForTheBusyTimeOutThenReportTheLock) {
    fx::TempDir dir;
    const auto path = dir / "library.sqlite";
    brisquelle::LibraryConnection db = testing_library::open_or_fail(path);
    RawConnection holder(path);
    // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
    // write.
    holder.exec("BEGIN IMMEDIATE");

    const auto start = std::chrono::steady_clock::now();
    brisquelle::Status written = brisquelle::write_setting(db, brisquelle::kAutoplaySetting, false);
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().message, "bibliothèque occupée par une autre écriture");
    // The time-out is 3000 ms, and the 100 ms below it leave room for timer differences. A write
    // that gave up at once would fail here. There is no upper bound, so a slow machine does not
    // break the test.
    EXPECT_GE(waited, std::chrono::milliseconds(2900));

    holder.exec("ROLLBACK");
    // The same connection must work again after the time-out, with no transaction left open by the
    // failed write.
    EXPECT_TRUE(brisquelle::write_setting(db, brisquelle::kAutoplaySetting, false).ok());
}

}  // namespace
