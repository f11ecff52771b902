// Library queries, the settings rows and the history write, on real library files.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>

#include "library/history.h"
#include "library/queries.h"
#include "library/settings.h"
#include "fixtures/fixtures.h"
#include "library_support.h"

namespace {

namespace fx = brisquelle::testing;

using namespace brisquelle;
using testing_library::exec;
using testing_library::rows;

// Has the shape the library takes as a channel id: upsert_video stores a row for it, while the
// same length with a lower-case "uc" prefix gets none.
constexpr const char* kChannel = "UCaaaaaaaaaaaaaaaaaaaaaa";

// Builds an entry whose title and thumbnail derive from its id, so a row can be traced back to its
// video. With no channel_id given, upsert_video has no channel to store. The duration and the live
// flag are set on purpose: the lists do not store them, and a test checks that they come back
// empty.
VideoEntry entry(std::string id, std::string channel_id = "") {
    VideoEntry e;
    e.id = std::move(id);
    e.title = "Titre " + e.id;
    e.channel = "Chaîne";
    e.thumbnail = "https://i.ytimg.com/vi/" + e.id + "/hqdefault.jpg";
    e.channel_id = std::move(channel_id);
    e.duration = "3:00";
    e.live = true;
    return e;
}

// GoogleTest builds a new fixture for each test, so every test starts from its own library file
// and may drop or rebuild tables without touching the others.
class LibraryQueries : public ::testing::Test {
protected:
    // Declared before db because members are destroyed in reverse order: the connection closes
    // first, then the directory that holds its file goes away.
    fx::TempDir dir;
    LibraryConnection db = testing_library::open_or_fail(dir / "library.sqlite");
};

// The text is parsed as a whole unsigned number and then matched against 15, 30 and 60. Leading
// zeros and one plus sign pass ("060" gives 60), while a space, a unit or a fraction falls back to
// 30. 4294967311 is 2^32 + 15: a parse that wrapped at 32 bits would give 15, so overflow has to
// be refused, not truncated.
TEST_F(LibraryQueries, BufferSecondsReadsOnlyTheThreeChoices) {
    struct Case {
        const char* stored;  // nullptr: no row
        unsigned expected;
    } cases[] = {
        {nullptr, 30}, {"15", 15}, {"060", 60}, {"+15", 15}, {" 15", 30}, {"45", 30}, {"30s", 30},
        {"-15", 30},   {"", 30},   {"+", 30},   {"4294967311", 30},       {"60.0", 30},
    };
    for (const Case& c : cases) {
        // Empties the table for each case, so the null case really finds no row and no earlier
        // value is read in its place.
        exec(db, "DELETE FROM settings");
        if (c.stored) exec(db, fmt::format("INSERT INTO settings VALUES('buffer_seconds','{}')", c.stored));
        Result<unsigned> seconds = read_buffer_seconds(db);
        ASSERT_TRUE(seconds.ok()) << seconds.error().message;
        EXPECT_EQ(*seconds, c.expected) << (c.stored ? c.stored : "(missing)");
    }
    // The row "60.0" of the last case is still there, so this write has to replace it; the single
    // "60" read back shows that no second row is added.
    ASSERT_TRUE(write_buffer_seconds(db, 60).ok());
    EXPECT_EQ(rows(db, "SELECT value FROM settings WHERE key='buffer_seconds'"), std::vector<std::string>{"60"});
}

// Flags compare the text itself, with no number parsing: "01" is off here, although "060" is
// accepted as buffer seconds. Only a missing row falls back to on.
TEST_F(LibraryQueries, FlagsAreOnOnlyForExactlyOne) {
    struct Case {
        const char* stored;
        bool autoplay;
        bool history;
    } cases[] = {
        {nullptr, true, true}, {"1", true, true}, {"0", false, false},
        {"01", false, false},  {"true", false, false}, {" 1", false, false},
    };
    for (const Case& c : cases) {
        exec(db, "DELETE FROM settings");
        if (c.stored) exec(db, fmt::format("INSERT INTO settings VALUES('autoplay','{0}'),('history','{0}')", c.stored));
        EXPECT_EQ(read_flag_setting(db, kAutoplaySetting), c.autoplay) << (c.stored ? c.stored : "(missing)");
        // read_flag_setting returns a plain bool and so cannot report a failure;
        // read_history_enabled returns a Result, which has to be checked before it is
        // dereferenced.
        Result<bool> history = read_history_enabled(db);
        ASSERT_TRUE(history.ok());
        EXPECT_EQ(*history, c.history) << (c.stored ? c.stored : "(missing)");
    }
}

// Autoplay is written twice, first on and then off, and must end as one row holding the last
// value. The rows helper joins the columns of a row with "|".
TEST_F(LibraryQueries, SettingWritesStoreOneAndZero) {
    ASSERT_TRUE(write_setting(db, kHomeDiscoverSetting, false).ok());
    ASSERT_TRUE(write_setting(db, kAutoplaySetting, true).ok());
    ASSERT_TRUE(write_history_enabled(db, false).ok());
    ASSERT_TRUE(write_setting(db, kAutoplaySetting, false).ok());
    EXPECT_EQ(rows(db, "SELECT key,value FROM settings ORDER BY key"),
              (std::vector<std::string>{"autoplay|0", "history|0", "home_discover|0"}));
}

TEST_F(LibraryQueries, UnreadableSettingsTable) {
    // The value column is declared without a type so that SQLite keeps 1, 15.5 and 0 as numbers; a
    // TEXT column would turn them into text. Autoplay then reads as on although 0 is stored,
    // because the wrong type sends it to its default.
    exec(db, "DROP TABLE settings; CREATE TABLE settings(key TEXT PRIMARY KEY, value);"
             "INSERT INTO settings VALUES('history',1),('buffer_seconds',15.5),('autoplay',0)");
    // A value of the wrong type reads as a missing row.
    EXPECT_TRUE(read_flag_setting(db, kAutoplaySetting));
    EXPECT_TRUE(*read_history_enabled(db));
    EXPECT_EQ(*read_buffer_seconds(db), 30u);
    // A table that cannot be read: the flag counts as on, the others report it.
    exec(db, "DROP TABLE settings");
    EXPECT_TRUE(read_flag_setting(db, kHomeDiscoverSetting));
    EXPECT_EQ(read_history_enabled(db).error().message,
              "structure de la bibliothèque inattendue (no such table: settings)");
}

// Ids are checked before a channel is stored: "not-a-channel" leaves the video without a channel
// row, and a later valid id adds or replaces it. The last upsert of "aaaaaaaaaaa" puts back its
// first title and sets kChannel.
TEST_F(LibraryQueries, UpsertKeepsTheRowAndTracksTheChannel) {
    ASSERT_TRUE(upsert_video(db, entry("aaaaaaaaaaa", "not-a-channel")).ok());
    ASSERT_TRUE(upsert_video(db, entry("bbbbbbbbbbb", kChannel)).ok());
    VideoEntry renamed = entry("aaaaaaaaaaa", "UCbbbbbbbbbbbbbbbbbbbbbb");
    renamed.title = "Nouveau titre";
    ASSERT_TRUE(upsert_video(db, renamed).ok());
    ASSERT_TRUE(upsert_video(db, entry("aaaaaaaaaaa", kChannel)).ok());
    // Row ids matter because ties in the lists go to the later row. The video must keep rowid 1
    // through its four writes' updates; deleting and inserting it again would give it a new rowid,
    // after that of "bbbbbbbbbbb".
    EXPECT_EQ(rows(db, "SELECT rowid,id,title FROM videos ORDER BY rowid"),
              (std::vector<std::string>{"1|aaaaaaaaaaa|Titre aaaaaaaaaaa", "2|bbbbbbbbbbb|Titre bbbbbbbbbbb"}));
    EXPECT_EQ(rows(db, "SELECT * FROM video_channels ORDER BY video_id"),
              (std::vector<std::string>{std::string("aaaaaaaaaaa|") + kChannel, std::string("bbbbbbbbbbb|") + kChannel}));
    // The prefix check is case-sensitive: "uc" with the right length still stores the video, but
    // no channel.
    ASSERT_TRUE(upsert_video(db, entry("ccccccccccc", "uc" + std::string(22, 'a'))).ok());
    EXPECT_TRUE(rows(db, "SELECT * FROM video_channels WHERE video_id='ccccccccccc'").empty());
}

// The entry's own id wins only when it is valid: "junk" falls through to the stored row. The
// result is a plain string, so an unknown video and a table that cannot be read both give an empty
// one.
TEST_F(LibraryQueries, VideoChannelIdPrefersTheEntryThenTheStoredRow) {
    exec(db, fmt::format("INSERT INTO video_channels VALUES('aaaaaaaaaaa','{}')", kChannel));
    EXPECT_EQ(video_channel_id(db, entry("aaaaaaaaaaa", "UCbbbbbbbbbbbbbbbbbbbbbb")), "UCbbbbbbbbbbbbbbbbbbbbbb");
    EXPECT_EQ(video_channel_id(db, entry("aaaaaaaaaaa", "junk")), kChannel);
    EXPECT_EQ(video_channel_id(db, entry("zzzzzzzzzzz")), "");
    exec(db, "DROP TABLE video_channels");
    EXPECT_EQ(video_channel_id(db, entry("aaaaaaaaaaa")), "");
}

// The channel is the one video_channel_id finds; a stored id that is no channel id is never followed.
TEST_F(LibraryQueries, FollowsChannelOfAVideoAsItsChannelIdGivesIt) {
    // "junk" is both the stored channel of "bbbbbbbbbbb" and a subscription, so a bare join of the
    // two tables would call it followed. The expected false comes from checking the id before
    // looking it up.
    exec(db, fmt::format("INSERT INTO video_channels VALUES('aaaaaaaaaaa','{0}'),('bbbbbbbbbbb','junk');"
                         "INSERT INTO subscriptions VALUES('{0}','Un','',10),('junk','Deux','',10);",
                         kChannel));
    EXPECT_TRUE(follows_channel_of(db, entry("aaaaaaaaaaa")));
    EXPECT_TRUE(follows_channel_of(db, entry("zzzzzzzzzzz", kChannel)));
    // The stored channel of this video is followed, but the entry carries another valid id, which
    // takes precedence and has no subscription.
    EXPECT_FALSE(follows_channel_of(db, entry("aaaaaaaaaaa", "UCbbbbbbbbbbbbbbbbbbbbbb")));
    EXPECT_FALSE(follows_channel_of(db, entry("bbbbbbbbbbb")));
    EXPECT_FALSE(follows_channel_of(db, entry("zzzzzzzzzzz")));
    // With no table to ask, the answer is a plain false: this function has no way to report the
    // error.
    exec(db, "DROP TABLE subscriptions");
    EXPECT_FALSE(follows_channel_of(db, entry("aaaaaaaaaaa")));
}

TEST_F(LibraryQueries, ListsComeNewestFirstWithTiesToTheLaterRow) {
    for (const char* id : {"aaaaaaaaaaa", "bbbbbbbbbbb", "ccccccccccc"}) ASSERT_TRUE(upsert_video(db, entry(id)).ok());
    // "aaaaaaaaaaa" and "bbbbbbbbbbb" share second 100, so only the order of insertion can put
    // "bbbbbbbbbbb" first. Both subscriptions share second 10 for the same reason, and the later
    // one must lead.
    exec(db, fmt::format("INSERT INTO video_channels VALUES('bbbbbbbbbbb','{0}');"
                         "INSERT INTO favorites VALUES('aaaaaaaaaaa',100),('bbbbbbbbbbb',100),('ccccccccccc',50);"
                         "INSERT INTO history VALUES('ccccccccccc',300),('aaaaaaaaaaa',200);"
                         "INSERT INTO subscriptions VALUES('{0}','Un','',10),('UCbbbbbbbbbbbbbbbbbbbbbb','Deux','l',10);",
                         kChannel));
    Result<std::vector<VideoEntry>> favourites = list_library_videos(db, LibraryList::Favorites);
    ASSERT_TRUE(favourites.ok());
    ASSERT_EQ(favourites->size(), 3u);
    EXPECT_EQ((*favourites)[0].id, "bbbbbbbbbbb");
    // The entry was upserted without a channel; this id comes from the video_channels row that the
    // list query brings in.
    EXPECT_EQ((*favourites)[0].channel_id, kChannel);
    EXPECT_EQ((*favourites)[0].duration, "");  // only the stored fields come back
    EXPECT_FALSE((*favourites)[0].live);
    EXPECT_EQ((*favourites)[1].id, "aaaaaaaaaaa");
    EXPECT_EQ((*favourites)[2].id, "ccccccccccc");

    Result<std::vector<VideoEntry>> history = list_library_videos(db, LibraryList::History);
    ASSERT_TRUE(history.ok());
    ASSERT_EQ(history->size(), 2u);
    EXPECT_EQ((*history)[0].id, "ccccccccccc");

    Result<std::vector<SubscriptionRow>> followed = list_subscriptions(db);
    ASSERT_TRUE(followed.ok());
    EXPECT_EQ(*followed, (std::vector<SubscriptionRow>{{"UCbbbbbbbbbbbbbbbbbbbbbb", "Deux", "l"}, {kChannel, "Un", ""}}));
    EXPECT_TRUE(*subscription_exists(db, kChannel));
    EXPECT_FALSE(*subscription_exists(db, "UCzzzzzzzzzzzzzzzzzzzzzz"));
    EXPECT_TRUE(*favorite_exists(db, "ccccccccccc"));
    // The id must reach SQLite as a bound value. Pasted into the statement, this text would close
    // the quote and make the condition true for every row, and the check would answer yes.
    EXPECT_FALSE(*favorite_exists(db, "' OR 1=1 --"));
}

// A row with a value of another type than the program stores is left out of the lists; the others are read.
TEST_F(LibraryQueries, ARowThatDoesNotReadIsLeftOut) {
    // Each unreadable row fails in another place: "ccccccccccc" has a blob title, one subscription
    // has a blob name, and "aaaaaaaaaaa" has the integer 42 as its channel. video_channels is
    // rebuilt with an untyped column because a TEXT column would store 42 as "42". Only
    // "bbbbbbbbbbb" is left in the history.
    exec(db, "INSERT INTO videos VALUES('aaaaaaaaaaa','t','c','u'),('bbbbbbbbbbb','t','c','u'),"
             "('ccccccccccc',X'07','c','u');"
             "INSERT INTO history VALUES('aaaaaaaaaaa',1),('bbbbbbbbbbb',2),('ccccccccccc',3);"
             "INSERT INTO subscriptions VALUES('UCaaaaaaaaaaaaaaaaaaaaaa','Un','',1),"
             "('UCbbbbbbbbbbbbbbbbbbbbbb',X'02','',2);"
             "DROP TABLE video_channels; CREATE TABLE video_channels(video_id TEXT PRIMARY KEY, channel_id);"
             "INSERT INTO video_channels VALUES('aaaaaaaaaaa',42)");
    const auto ids = [](const std::vector<VideoEntry>& entries) {
        std::vector<std::string> listed;
        for (const VideoEntry& e : entries) listed.push_back(e.id);
        return listed;
    };
    Result<std::vector<VideoEntry>> history = list_library_videos(db, LibraryList::History);
    ASSERT_TRUE(history.ok()) << history.error().message;
    EXPECT_EQ(ids(*history), std::vector<std::string>{"bbbbbbbbbbb"});
    Result<LibraryVideos> with_facts = read_library_videos(db, LibraryList::History);
    ASSERT_TRUE(with_facts.ok()) << with_facts.error().message;
    EXPECT_EQ(ids(with_facts->entries), std::vector<std::string>{"bbbbbbbbbbb"});
    // Entries and facts are parallel vectors, matched by index. A row that is left out must go
    // from both, or the facts after it would belong to the wrong videos.
    EXPECT_EQ(with_facts->facts.size(), 1u);
    Result<std::vector<SubscriptionRow>> followed = list_subscriptions(db);
    ASSERT_TRUE(followed.ok());
    EXPECT_EQ(*followed, (std::vector<SubscriptionRow>{{kChannel, "Un", ""}}));
    // A single value read names its table and column, or its place in the row when the query computes it.
    Result<Statement> title = Statement::prepare(db, "SELECT title,upper(title) FROM videos WHERE id='ccccccccccc'");
    ASSERT_TRUE(title.ok());
    // Columns can be read only once the statement stands on a row.
    ASSERT_TRUE(title->step_to_row().ok());
    EXPECT_EQ(title->column_text(0).error().message,
              "Valeur inattendue dans la bibliothèque : videos.title de type blob");
    // upper() returns text even for a blob, hence "texte" here and "blob" above. Columns count
    // from 0, so "colonne 1" is the second. Asking for an integer is an error and not a
    // conversion, which in SQLite would quietly give 0.
    EXPECT_EQ(title->column_int(1).error().message, "Valeur inattendue dans la bibliothèque : colonne 1 de type texte");
}

// The library lists read their facts in the list query: the same entries, and for each the facts that
// read_video_facts gives them, however the channel, the progress and the flags are stored.
TEST_F(LibraryQueries, LibraryListsReadTheSameFactsAsTheirEntriesWould) {
    const std::string other = "UCbbbbbbbbbbbbbbbbbbbbbb";
    for (const char* id : {"aaaaaaaaaaa", "bbbbbbbbbbb", "ccccccccccc", "ddddddddddd", "eeeeeeeeeee"})
        ASSERT_TRUE(upsert_video(db, entry(id)).ok());
    // Each video covers one combination: "aaaaaaaaaaa" has every fact, "bbbbbbbbbbb" none,
    // "ccccccccccc" a channel that is not followed, "ddddddddddd" an invalid channel and a text
    // position, "eeeeeeeeeee" a progress with zero duration. In the expected values, the two last
    // flags are favorite, then followed. "ddddddddddd" counts as followed through "junk", which
    // follows_channel_of would refuse for an entry without a channel.
    exec(db, fmt::format("INSERT INTO subscriptions VALUES('{0}','Un','',10),('junk','Deux','',10);"
                         "INSERT INTO video_channels VALUES('aaaaaaaaaaa','{0}'),('ccccccccccc','{1}'),"
                         "('ddddddddddd','junk');"
                         "INSERT INTO playback_progress VALUES('aaaaaaaaaaa',30,600,0,1),('ccccccccccc',10,600,1,1),"
                         "('ddddddddddd','x',600,0,1),('eeeeeeeeeee',5,0,0,1);"
                         "INSERT INTO favorites VALUES('aaaaaaaaaaa',5),('eeeeeeeeeee',4),('ccccccccccc',3);"
                         "INSERT INTO history VALUES('aaaaaaaaaaa',1),('bbbbbbbbbbb',2),('ccccccccccc',3),"
                         "('ddddddddddd',4),('eeeeeeeeeee',5)",
                         kChannel, other));
    // A stored channel is the entry's own, valid or not; a position that does not read as a number is none.
    const std::map<std::string, VideoFacts> expected = {
        {"aaaaaaaaaaa", {kChannel, {30, 600, false}, true, true}},
        {"bbbbbbbbbbb", {"", {}, false, false}},
        {"ccccccccccc", {other, {10, 600, true}, true, false}},
        {"ddddddddddd", {"junk", {}, false, true}},
        {"eeeeeeeeeee", {"", {5, 0, false}, true, false}},
    };
    // The facts of a list, once its entries are the list query's and its facts those of read_video_facts.
    const auto same_as_entries = [&](LibraryList list, const std::vector<std::string>& order) {
        // The lambda runs several times for the same lists; the trace tells which list a failure
        // belongs to.
        SCOPED_TRACE(list == LibraryList::History ? "history" : "favourites");
        Result<LibraryVideos> read = read_library_videos(db, list);
        Result<std::vector<VideoEntry>> entries = list_library_videos(db, list);
        if (!read.ok() || !entries.ok()) {
            // The ASSERT macros return void and cannot be used in a lambda that returns a value,
            // so the failure is recorded by hand. The empty vector returned next also makes the
            // caller's comparison fail.
            ADD_FAILURE() << "the list does not read";
            return std::vector<VideoFacts>{};
        }
        EXPECT_EQ(read->entries, *entries);
        // Compares two ways to the same facts: the ones joined into the list query and the ones
        // read afterwards from its entries. A change to either must be made to both.
        EXPECT_EQ(read->facts, read_video_facts(db, *entries));
        std::vector<std::string> ids;
        for (const VideoEntry& listed : read->entries) ids.push_back(listed.id);
        EXPECT_EQ(ids, order);
        // Handed back so the caller can hold the facts against the handwritten values too; the two
        // readers could agree with each other and both be wrong.
        return read->facts;
    };
    const auto expected_facts = [&](const std::vector<std::string>& order) {
        std::vector<VideoFacts> facts;
        for (const std::string& id : order) facts.push_back(expected.at(id));
        return facts;
    };
    // Newest first, from the seconds stored above: history runs from 5 down to 1, and the
    // favourites 5, 4, 3 give "aaaaaaaaaaa", "eeeeeeeeeee", "ccccccccccc".
    const std::vector<std::string> history = {"eeeeeeeeeee", "ddddddddddd", "ccccccccccc", "bbbbbbbbbbb", "aaaaaaaaaaa"};
    const std::vector<std::string> favourites = {"aaaaaaaaaaa", "eeeeeeeeeee", "ccccccccccc"};
    EXPECT_EQ(same_as_entries(LibraryList::History, history), expected_facts(history));
    EXPECT_EQ(same_as_entries(LibraryList::Favorites, favourites), expected_facts(favourites));

    // A table of the facts that cannot be read leaves the list whole, and only its fact neutral.
    exec(db, "DROP TABLE playback_progress");
    std::vector<VideoFacts> without_progress = expected_facts(history);
    // Only the progress is reset: the channel, favorite and followed facts must still be read from
    // their own tables.
    for (VideoFacts& facts : without_progress) facts.progress = {};
    EXPECT_EQ(same_as_entries(LibraryList::History, history), without_progress);

    // A list that cannot be read fails as the list query does.
    exec(db, "DROP TABLE favorites");
    // The same missing table has two effects: it is the list itself for the favourites, so the
    // read fails, but only one fact for the history, whose entries then count as not favorite.
    Result<LibraryVideos> unreadable = read_library_videos(db, LibraryList::Favorites);
    ASSERT_FALSE(unreadable.ok());
    EXPECT_EQ(unreadable.error().message, "structure de la bibliothèque inattendue (no such table: favorites)");
    // Starts from the facts without progress because that table is still dropped: the two losses
    // add up.
    std::vector<VideoFacts> without_favourites = without_progress;
    for (VideoFacts& facts : without_favourites) facts.favorite = false;
    EXPECT_EQ(same_as_entries(LibraryList::History, history), without_favourites);
}

TEST_F(LibraryQueries, FeedRowsAndUnseenCount) {
    // An item is new while its seen and announced flags are both 0. The first item has both at 0;
    // the second has one of them set, so the unseen count is 1.
    exec(db, fmt::format("INSERT INTO subscriptions(id,name,logo) VALUES('{0}','A','');"
                         "INSERT INTO videos VALUES('aaaaaaaaaaa','t','A','u'),('bbbbbbbbbbb','t2','A','u2');"
                         "INSERT INTO subscription_items VALUES('aaaaaaaaaaa','{0}',86400,1,0,0),"
                         "('bbbbbbbbbbb','{0}',-1,1,1,0)",
                         kChannel));
    EXPECT_EQ(*count_unseen_subscription_items(db), 1);
    // map_feed_rows receives only the prepared statement, so the caller's select list has to
    // supply what a FeedRow needs, including the computed flag that becomes is_new.
    Result<Statement> feed = Statement::prepare(
        db, "SELECT v.id,v.title,v.channel,v.thumbnail,i.channel_id,i.published,(i.seen=0 AND i.announced=0) "
            "FROM subscription_items i JOIN videos v ON v.id=i.video_id ORDER BY i.published DESC");
    ASSERT_TRUE(feed.ok());
    Result<std::vector<FeedRow>> rows_read = map_feed_rows(*feed);
    ASSERT_TRUE(rows_read.ok());
    ASSERT_EQ(rows_read->size(), 2u);
    EXPECT_EQ((*rows_read)[0].entry.channel_id, kChannel);
    EXPECT_EQ((*rows_read)[0].published, 86400);
    EXPECT_TRUE((*rows_read)[0].is_new);
    // A negative published time passes through unchanged; it is not clamped to 0 or taken as
    // missing.
    EXPECT_EQ((*rows_read)[1].published, -1);
    EXPECT_FALSE((*rows_read)[1].is_new);
}

// A library that already holds a huge title or a text that reorders what follows it (stored before the readers
// bounded what enters, or by another program) shows it bounded and neutral from every list, and keeps it stored.
TEST_F(LibraryQueries, StoredTitlesAndNamesAreReadBoundedAndNeutral) {
    // SQLite's printf with "%.*c" repeats a character, so the library builds the ten million
    // characters itself and the statement stays short. The direction marks stand at the start of
    // the title, inside the channel name and around the first letter of the subscription name.
    exec(db, fmt::format("INSERT INTO videos VALUES('aaaaaaaaaaa','\u202E'||printf('%.*c',10000000,'x'),"
                         "'Nom \u202Eexe.cba\u202C'||printf('%.*c',500,'y'),'u');"
                         "INSERT INTO history VALUES('aaaaaaaaaaa',1); INSERT INTO favorites VALUES('aaaaaaaaaaa',1);"
                         "INSERT INTO subscriptions(id,name,logo) VALUES('{0}','\u2067A\u2069'||printf('%.*c',500,'z'),"
                         "'');"
                         "INSERT INTO subscription_items VALUES('aaaaaaaaaaa','{0}',86400,1,0,0)",
                         kChannel));
    // Exactly the maximum number of x: the direction mark is removed before the length is counted.
    // Cutting first would leave one x fewer.
    const std::string title(kVideoTitleMaxCharacters, 'x');
    // "Nom exe.cba" is 11 characters once both marks are gone, so the y's fill the rest of the
    // limit.
    const std::string channel = "Nom exe.cba" + std::string(kChannelNameMaxCharacters - 11, 'y');
    // Gathers the same video from three readers under a label, so one loop holds them all to the
    // same text and a failure names the list.
    std::vector<std::pair<std::string, VideoEntry>> read;
    Result<std::vector<VideoEntry>> history = list_library_videos(db, LibraryList::History);
    ASSERT_TRUE(history.ok() && history->size() == 1);
    read.emplace_back("history", (*history)[0]);
    Result<LibraryVideos> favourites = read_library_videos(db, LibraryList::Favorites);
    ASSERT_TRUE(favourites.ok() && favourites->entries.size() == 1);
    read.emplace_back("favourites", favourites->entries[0]);
    Result<Statement> feed = Statement::prepare(
        db, "SELECT v.id,v.title,v.channel,v.thumbnail,i.channel_id,i.published,(i.seen=0 AND i.announced=0) "
            "FROM subscription_items i JOIN videos v ON v.id=i.video_id");
    ASSERT_TRUE(feed.ok());
    Result<std::vector<FeedRow>> news = map_feed_rows(*feed);
    ASSERT_TRUE(news.ok() && news->size() == 1);
    read.emplace_back("news", (*news)[0].entry);
    for (const auto& [list, entry] : read) {
        EXPECT_EQ(entry.title, title) << list;
        EXPECT_EQ(entry.channel, channel) << list;
    }
    Result<std::vector<SubscriptionRow>> followed = list_subscriptions(db);
    ASSERT_TRUE(followed.ok() && followed->size() == 1);
    EXPECT_EQ((*followed)[0].name, "A" + std::string(kChannelNameMaxCharacters - 1, 'z'));
    // Reading must not rewrite the row. The title keeps 1 + 10000000 characters, and the channel 4
    // + 1 + 7 + 1 + 500 = 513, marks included.
    EXPECT_EQ(rows(db, "SELECT length(title),length(channel) FROM videos"),
              std::vector<std::string>{"10000001|513"});
}

TEST_F(LibraryQueries, PruneKeepsReferencedVideosAndDropsTheirOrphanedPositions) {
    // One video for each kind of reference that keeps it: a favorite, a history row, a
    // subscription item. "orp00000000" has only a playback position, which does not count as a
    // reference and goes with the video.
    exec(db, fmt::format("INSERT INTO subscriptions(id,name,logo) VALUES('{0}','A','');"
                         "INSERT INTO videos VALUES('fav00000000','t','c','u'),('his00000000','t','c','u'),"
                         "('itm00000000','t','c','u'),('orp00000000','t','c','u');"
                         "INSERT INTO favorites(id) VALUES('fav00000000'); INSERT INTO history(id) VALUES('his00000000');"
                         "INSERT INTO subscription_items VALUES('itm00000000','{0}',1,1,0,0);"
                         "INSERT INTO playback_progress VALUES('orp00000000',1,2,0,3),('his00000000',4,5,0,6);",
                         kChannel));
    ASSERT_TRUE(prune_orphan_videos(db).ok());
    EXPECT_EQ(rows(db, "SELECT id FROM videos ORDER BY id"),
              (std::vector<std::string>{"fav00000000", "his00000000", "itm00000000"}));
    EXPECT_EQ(rows(db, "SELECT video_id FROM playback_progress"), std::vector<std::string>{"his00000000"});
}

TEST_F(LibraryQueries, ProgressDefaultsAndHistoryWalk) {
    // "ddddddddddd" has a text position, which a direct read reports as an error and the history
    // walk turns into zeros. "bbbbbbbbbbb" has no row at all, which is no error in either: it
    // reads as 0, 0, not completed.
    exec(db, "INSERT INTO videos VALUES('aaaaaaaaaaa','t','c','u'),('ddddddddddd','t','c','u'); "
             "INSERT INTO playback_progress VALUES('aaaaaaaaaaa',12.5,100,1,0),('ddddddddddd','x',100,0,0)");
    EXPECT_EQ(*read_playback_progress(db, "bbbbbbbbbbb"), (PlaybackProgress{0, 0, false}));
    EXPECT_EQ(*read_playback_progress(db, "aaaaaaaaaaa"), (PlaybackProgress{12.5, 100, true}));
    EXPECT_EQ(read_playback_progress(db, "ddddddddddd").error().message,
              "Valeur inattendue dans la bibliothèque : playback_progress.position de type texte");
    // A progress that does not read is none: the entry is listed as not started.
    Result<std::vector<HistoryEntry>> walked = map_history_progress_rows(
        db, {entry("ddddddddddd"), entry("aaaaaaaaaaa"), entry("bbbbbbbbbbb"), entry("ccccccccccc")}, 3);
    ASSERT_TRUE(walked.ok()) << walked.error().message;
    // Four entries go in with a limit of 3: the walk keeps the order it is given and stops before
    // "ccccccccccc".
    ASSERT_EQ(walked->size(), 3u);
    EXPECT_EQ((*walked)[0].entry.id, "ddddddddddd");
    EXPECT_EQ((*walked)[0].duration, 0);
    EXPECT_EQ((*walked)[1].position, 12.5);
    EXPECT_TRUE((*walked)[1].completed);
    EXPECT_EQ((*walked)[2].entry.id, "bbbbbbbbbbb");
    EXPECT_EQ((*walked)[2].duration, 0);
}

// Two counters are needed because each sees one side. SQLite's total_changes counts rows changed
// through this connection, and data_version moves only when another connection commits. Comparing
// both detects any write and tells whose it was.
TEST_F(LibraryQueries, DataVersionSeparatesOwnAndOtherWrites) {
    LibraryConnection other = testing_library::open_or_fail(dir / "library.sqlite");
    const DataVersion start = read_data_version(db);
    ASSERT_TRUE(write_setting(db, kAutoplaySetting, true).ok());
    const DataVersion after_own = read_data_version(db);
    // Compared with the starting value, not with a fixed number, because opening the library may
    // already have changed rows on this connection.
    EXPECT_EQ(after_own.total_changes, start.total_changes + 1);
    EXPECT_EQ(after_own.data_version, start.data_version);

    ASSERT_TRUE(write_setting(other, kAutoplaySetting, false).ok());
    const DataVersion after_other = read_data_version(db);
    EXPECT_EQ(after_other.total_changes, after_own.total_changes);
    EXPECT_NE(after_other.data_version, after_own.data_version);
}

TEST_F(LibraryQueries, HistoryWriteKeepsFiveHundredAndMarksSeenEvenWhenOff) {
    std::string fill = "INSERT INTO videos VALUES";
    std::string history = "INSERT INTO history VALUES";
    for (int i = 0; i < 500; ++i) {
        // Pads to eight digits, so each id has the 11 characters of a video id and text order
        // matches the order of insertion: "old00000000" is the oldest.
        const std::string id = fmt::format("old{:08}", i);
        fill += fmt::format("{}('{}','t','c','u')", i ? "," : "", id);
        history += fmt::format("{}('{}',1000)", i ? "," : "", id);  // one second for all: ties go by rowid
    }
    exec(db, fill + ";" + history + ";");
    // The viewed video has both an item and a mark, since record_history_view has to set seen in
    // the two tables.
    exec(db, fmt::format("INSERT INTO subscriptions(id,name,logo) VALUES('{0}','A','');"
                         "INSERT INTO videos VALUES('new00000000','t','c','u');"
                         "INSERT INTO subscription_items VALUES('new00000000','{0}',1,1,0,0);"
                         "INSERT INTO subscription_marks(video_id,channel_id) VALUES('new00000000','{0}')",
                         kChannel));

    ASSERT_TRUE(write_history_enabled(db, false).ok());
    // With history off, the call still succeeds and marks the video seen, but skips the rest: the
    // count stays at 500, and no channel row appears although the entry carries a valid id.
    ASSERT_TRUE(record_history_view(db, entry("new00000000", kChannel)).ok());
    EXPECT_EQ(rows(db, "SELECT i.seen,m.seen FROM subscription_items i JOIN subscription_marks m USING(video_id)"),
              std::vector<std::string>{"1|1"});
    EXPECT_EQ(rows(db, "SELECT count(*) FROM history"), std::vector<std::string>{"500"});
    EXPECT_TRUE(rows(db, "SELECT * FROM video_channels").empty());

    ASSERT_TRUE(write_history_enabled(db, true).ok());
    ASSERT_TRUE(record_history_view(db, entry("new00000000", kChannel)).ok());
    // The new view makes 501 rows and the trim brings them back to 500. "new" sorts before "old",
    // so min(id) shows that the new row is among those kept.
    EXPECT_EQ(rows(db, "SELECT count(*),min(id) FROM history"), std::vector<std::string>{"500|new00000000"});
    EXPECT_TRUE(rows(db, "SELECT id FROM history WHERE id='old00000000'").empty());
    EXPECT_TRUE(rows(db, "SELECT id FROM videos WHERE id='old00000000'").empty());  // pruned with its history row
    // The next oldest is still there, so the trim removed one row and no more.
    EXPECT_EQ(rows(db, "SELECT id FROM history WHERE id='old00000001'").size(), 1u);
    EXPECT_EQ(rows(db, "SELECT channel_id FROM video_channels"), std::vector<std::string>{kChannel});
}

TEST_F(LibraryQueries, HistoryWriteReportsTheFirstFailure) {
    // The seen marks need this table, so the call fails there. Its error is the one returned, and
    // no history row is written after it.
    exec(db, "DROP TABLE subscription_marks");
    Status failed = record_history_view(db, entry("aaaaaaaaaaa"));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "structure de la bibliothèque inattendue (no such table: subscription_marks)");
    EXPECT_TRUE(rows(db, "SELECT * FROM history").empty());
    EXPECT_TRUE(sqlite3_get_autocommit(db.get()));  // the seen-marks transaction was rolled back
}

TEST_F(LibraryQueries, HistoryWriteThatFailsPartWayLeavesNoneOfItsRows) {
    // The prune, the last of the four writes, meets a refusal once the video, its history row and the trim are in.
    exec(db, "INSERT INTO videos VALUES('orphan00000','t','c','u');"
             "CREATE TRIGGER keep_videos BEFORE DELETE ON videos BEGIN SELECT RAISE(ABORT,'suppression refusée'); END;");
    // No settings row exists, so history counts as on and the call goes through all its writes.
    // "orphan00000" gives the prune something to delete; without it the trigger would not fire.
    Status failed = record_history_view(db, entry("new00000000", kChannel));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "contrainte de la bibliothèque non respectée (suppression refusée)");
    EXPECT_EQ(rows(db, "SELECT id FROM videos"), std::vector<std::string>{"orphan00000"});
    // RAISE(ABORT) undoes only the statement that failed and leaves the transaction open, so the
    // earlier writes disappear only through an explicit rollback. UNION ALL checks both tables at
    // once and needs the same number of columns on each side.
    EXPECT_TRUE(rows(db, "SELECT * FROM history UNION ALL SELECT video_id,channel_id FROM video_channels").empty());
    // A nonzero value means that no transaction is open. One left open would make the next BEGIN
    // on this connection fail.
    EXPECT_TRUE(sqlite3_get_autocommit(db.get()));

    exec(db, "DROP TRIGGER keep_videos");
    // The same call on the same connection now succeeds, so the failure left nothing behind that
    // blocks it, and the prune removes the orphan it could not delete before.
    ASSERT_TRUE(record_history_view(db, entry("new00000000", kChannel)).ok());
    EXPECT_EQ(rows(db, "SELECT id FROM videos"), std::vector<std::string>{"new00000000"});
    EXPECT_EQ(rows(db, "SELECT id FROM history"), std::vector<std::string>{"new00000000"});
}

}  // namespace
