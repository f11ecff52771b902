// Video rows and their display texts.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sqlite3.h>

#include <cmath>
#include <limits>

#include "library/queries.h"
#include "core/rows/channel_logos.h"
#include "core/rows/discover_chips.h"
#include "core/rows/entries.h"
#include "core/rows/labels.h"
#include "core/rows/video_rows.h"
#include "fixtures/fixtures.h"
#include "../../library/library_support.h"

namespace {

namespace fx = brisquelle::testing;
using namespace brisquelle;

// Checks the values and texts computed for video rows, from avatar colours and resume labels up to
// whole rows joined with the library. entry builds a result with fixed texts, so a test names only
// the id and channel that matter to it. The first tests call plain functions, while those on
// VideoRows write facts into a temporary SQLite library and compare the rows built from them.
// Channel logos come from a map shared between tests, which the fixture empties after each one.
VideoEntry entry(std::string id, std::string channel = "Arte", std::string channel_id = "") {
    VideoEntry e;
    e.id = std::move(id);
    e.title = "Titre";
    e.channel = std::move(channel);
    e.channel_id = std::move(channel_id);
    e.duration = "12:34";
    e.views = "1 k vues";
    e.secondary = "Description";
    e.live = true;
    return e;
}

TEST(AvatarColour, HashesTheUtf8BytesInThirtyTwoBits) {
    // The hash starts at 7 and takes h * 31 + byte for each byte: 282 after A, 8856 after r,
    // 274652 after t and 8514313 after e.
    EXPECT_EQ(avatar_hash("Arte"), 8514313u);
    EXPECT_EQ(avatar_colour("Arte"), QColor(0x3F, 0x6D, 0xB3));
    EXPECT_EQ(avatar_colour(""), QColor(0x4D, 0x6A, 0x86));
    // Bytes above 127 count as unsigned; long names wrap around.
    EXPECT_EQ(avatar_hash("é"), (7u * 31u + 0xC3u) * 31u + 0xA9u);
    // Unsigned arithmetic wraps by definition, so this loop gives the expected value for a name
    // far too long for 32 bits.
    std::uint32_t h = 7;
    for (int i = 0; i < 40; ++i) h = h * 31u + 'z';
    EXPECT_EQ(avatar_hash(std::string(40, 'z')), h);
    EXPECT_EQ(avatar_colour(std::string(40, 'z')).alpha(), 255);
}

TEST(CapitalizeFirst, UpperCasesTheFirstCharacterOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"  éric", "É"},   {"ßtraße", "SS"},     {"   ", ""},        {"", ""},
        {"1abc", "1"},     {"\u00A0\u2003xyz ", "X"}, {"\U00010428a", "\U00010400"}, {"ǆemal", "Ǆ"},
        {"中文", "中"},
    };
    // The result is the first character alone, not the whole name. Leading blanks are skipped,
    // including U+00A0 and U+2003. One character may become two letters, as ß gives SS, and one
    // outside the basic plane must be taken as a whole surrogate pair.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(capitalize_first(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

// Completion is looked at before the position, so 500 of 100 still reads as watched when
// completed. Otherwise resuming starts at 5 seconds: 4.9 starts over. Minutes do not roll over
// into hours, so 3725 seconds is 62:05. Positions from 3,600,000 seconds up are refused, as is 101
// of 100, while 100.9 of 100 is accepted.
TEST(ResumeLabel, FollowsCompletionAndPosition) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double position, duration;
        bool completed;
        const char* expected;
    } cases[] = {
        {4.9, 100, false, "Lire depuis le début"},
        {5, 0, false, "Reprendre · 0:05"},
        {65, 3725, false, "Reprendre · 1:05 / 62:05"},
        {3725.9, 0, false, "Reprendre · 62:05"},
        {500, 100, true, "Revoir depuis le début"},
        {nan, 100, false, "Lire depuis le début"},
        // A position or a duration no video has is unknown: no resume, no duration.
        {1.8446744073709552e19, 0, false, "Lire depuis le début"},
        {3'600'000, 0, false, "Lire depuis le début"},
        {3'599'999, 0, false, "Reprendre · 59999:59"},
        {101, 100, false, "Lire depuis le début"},
        {100.9, 100, false, "Reprendre · 1:40 / 1:40"},
        {65, 1e30, false, "Reprendre · 1:05"},
        {65, std::numeric_limits<double>::infinity(), false, "Reprendre · 1:05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resume_label_text(c.position, c.duration, c.completed), c.expected) << c.position;
}

TEST(DiscoverChips, FixedLabelsAndQueries) {
    std::vector<std::string> shown;
    // Label and query are joined so that one comparison covers both, along with the order. The
    // query may differ from the label, and that of the first chip is empty.
    for (const DiscoverChip& chip : kDiscoverChips) shown.push_back(fmt::format("{}={}", chip.label, chip.query));
    EXPECT_EQ(shown, (std::vector<std::string>{"Tout=", "Musique=musique", "Jeux vidéo=jeux vidéo",
                                               "En direct=en direct", "Actualités=actualités", "Sport=sport",
                                               "Cuisine=recettes de cuisine", "Science=vulgarisation scientifique",
                                               "Humour=humour", "Podcasts=podcast"}));
}

TEST(ResultEntryAt, RefusesOutOfRangeAndInvalidIds) {
    // The second id has the right length of eleven characters but contains a dot, so it is refused
    // for its characters and not for its length.
    const std::vector<VideoEntry> entries = {entry("aaaaaaaaaaa"), entry("bad.id00000")};
    // Just below, just past the end, and the lowest int, which a careless conversion to an
    // unsigned index could mishandle.
    for (int index : {-1, 2, std::numeric_limits<int>::min()})
        EXPECT_EQ(result_entry_at(entries, index).error().message,
                  "Cette vidéo n’est plus dans les résultats. Relancez la recherche.")
            << index;
    EXPECT_EQ(result_entry_at(entries, 1).error().message, "Identifiant YouTube invalide.");
    EXPECT_EQ(*result_entry_at(entries, 0), entries[0]);
}

TEST(CollectPlayableEntries, SkipsInvalidExcludedAndDuplicatesUpToTwentyFour) {
    std::vector<VideoEntry> target;
    // 22 entries leave two places free under the limit of 24, so the source can show both the
    // filtering and the cut.
    for (int i = 0; i < 22; ++i) target.push_back(entry(fmt::format("kept{:07}", i)));
    const std::vector<VideoEntry> source = {entry("kept0000003"), entry("excluded000"), entry("short"),
                                            entry("new00000001"), entry("new00000001"), entry("new00000002"),
                                            entry("new00000003")};
    // Of the source, kept0000003 is already in the target, excluded000 is the excluded id and
    // short is not a valid id. new00000001 enters once despite being listed twice, new00000002
    // takes the last place and new00000003 finds none.
    collect_playable_entries(target, "excluded000", source);
    ASSERT_EQ(target.size(), 24u);
    EXPECT_EQ(target[22].id, "new00000001");
    EXPECT_EQ(target[23].id, "new00000002");
    // A full target takes nothing more, even a valid new entry.
    collect_playable_entries(target, "", {entry("new00000009")});
    EXPECT_EQ(target.size(), 24u);
}

TEST(QualityTexts, Picker) {
    const QStringList shown = {"Auto", "360p", "720p"};
    // 1080p is neither shown nor available, yet it is the current choice, so it is added at the
    // end and selected at index 3.
    QualityOptions wider = plan_quality_options(StreamQuality::lines(1080), shown, QStringList{"360p", "720p"});
    EXPECT_EQ(wider.labels, (QStringList{"Auto", "360p", "720p", "1080p"}));
    EXPECT_EQ(wider.selected, 3);
    EXPECT_TRUE(wider.changed);
    // Without a list of available qualities the shown labels stay, and 720p is found at index 2:
    // nothing has changed.
    QualityOptions same = plan_quality_options(StreamQuality::lines(720), shown, std::nullopt);
    EXPECT_EQ(same.selected, 2);
    EXPECT_FALSE(same.changed);
    EXPECT_EQ(plan_quality_options(StreamQuality::automatic(), shown, std::nullopt).selected, 0);
}

class VideoRows : public ::testing::Test {
protected:
    // The logo map outlives the fixture. A logo left in it would give kChannel a picture in the
    // next test, which may expect none.
    void TearDown() override { channel_logo_images().clear(); }
    // Declared before db so that the connection closes before the directory holding its file is
    // removed.
    fx::TempDir dir;
    LibraryConnection db = testing_library::open_or_fail(dir / "library.sqlite");
};

constexpr const char* kChannel = "UCaaaaaaaaaaaaaaaaaaaaaa";

TEST_F(VideoRows, ReadsProgressFavouriteSubscriptionAndLogo) {
    testing_library::exec(db, fmt::format(
                                  "INSERT INTO videos VALUES('aaaaaaaaaaa','t','c',''),('bbbbbbbbbbb','t','c','');"
                                  "INSERT INTO favorites(id) VALUES('aaaaaaaaaaa');"
                                  "INSERT INTO subscriptions(id,name,logo) VALUES('{0}','A','');"
                                  "INSERT INTO video_channels VALUES('aaaaaaaaaaa','{0}');"
                                  "INSERT INTO playback_progress VALUES('aaaaaaaaaaa',30,120,0,1),"
                                  "('bbbbbbbbbbb',90,120,1,1)",
                                  kChannel));
    QImage thumb(4, 3, QImage::Format_RGB32);
    thumb.fill(Qt::red);
    const ThumbnailLookup thumbnails = [&thumb](const std::string& id) {
        return id == "aaaaaaaaaaa" ? thumb : QImage();
    };

    // The subscription is known, but no logo is in the map yet: the row says so instead of
    // carrying an empty picture as a logo.
    VideoItem before_logo = video_item_from_entry(entry("aaaaaaaaaaa", "  été"), thumbnails, &db);
    EXPECT_FALSE(before_logo.has_logo);
    EXPECT_TRUE(before_logo.logo.isNull());

    QImage logo(2, 2, QImage::Format_ARGB32);
    logo.fill(Qt::blue);
    channel_logo_images()[kChannel] = logo;
    VideoItem item = video_item_from_entry(entry("aaaaaaaaaaa", "  été"), thumbnails, &db);
    EXPECT_EQ(item.id, "aaaaaaaaaaa");
    // The channel keeps its leading blanks and the colour is computed from them too; only the
    // initial skips them.
    EXPECT_EQ(item.channel, QString::fromUtf8("  été"));
    EXPECT_EQ(item.initial, QString::fromUtf8("É"));
    EXPECT_EQ(item.duration, "12:34");
    EXPECT_EQ(item.views, "1 k vues");
    EXPECT_EQ(item.details, "Description");
    EXPECT_TRUE(item.live);
    // 30 seconds of 120.
    EXPECT_FLOAT_EQ(item.progress, 0.25f);
    EXPECT_TRUE(item.favorite);
    EXPECT_TRUE(item.subscribed);
    EXPECT_TRUE(item.has_logo);
    EXPECT_EQ(item.logo, logo);
    EXPECT_EQ(item.thumbnail, thumb);
    EXPECT_EQ(item.avatar_color, avatar_colour("  été"));

    VideoItem completed = video_item_from_entry(entry("bbbbbbbbbbb"), thumbnails, &db);
    // 90 of 120 would be 0.75, but a completed video shows no bar.
    EXPECT_EQ(completed.progress, 0.0f);
    EXPECT_FALSE(completed.favorite);
    EXPECT_FALSE(completed.subscribed);
    EXPECT_TRUE(completed.thumbnail.isNull());

    // Without a connection only the entry's own channel id counts.
    VideoItem offline = video_item_from_entry(entry("aaaaaaaaaaa"), thumbnails, nullptr);
    EXPECT_FALSE(offline.has_logo);
    EXPECT_FALSE(offline.favorite);
    EXPECT_EQ(offline.progress, 0.0f);
    // The logo is still in the map, and the id carried by the entry is enough to find it without
    // the library.
    EXPECT_TRUE(video_item_from_entry(entry("aaaaaaaaaaa", "A", kChannel), thumbnails, nullptr).has_logo);

    // Failing reads give the neutral values.
    testing_library::exec(db, "DROP TABLE playback_progress; DROP TABLE favorites");
    VideoItem degraded = video_item_from_entry(entry("aaaaaaaaaaa"), thumbnails, &db);
    EXPECT_EQ(degraded.progress, 0.0f);
    EXPECT_FALSE(degraded.favorite);
    // A table that cannot be read costs only its own fact: the subscription, whose tables remain,
    // is still found.
    EXPECT_TRUE(degraded.subscribed);
}

// A stored position or duration that no video has gives no watch progress, rather than a bar many times too long.
TEST_F(VideoRows, UnknownPositionsShowNoProgress) {
    testing_library::exec(db, "INSERT INTO videos VALUES('aaaaaaaaaaa','t','c',''),('bbbbbbbbbbb','t','c',''),"
                              "('ccccccccccc','t','c',''),('ddddddddddd','t','c','');"
                              "INSERT INTO playback_progress VALUES('aaaaaaaaaaa',1.8446744073709552e19,120,0,1),"
                              "('bbbbbbbbbbb',60,1e30,0,1),('ccccccccccc',130,120,0,1),('ddddddddddd',60,120,0,1)");
    const std::pair<const char*, float> cases[] = {
        {"aaaaaaaaaaa", 0.0f}, {"bbbbbbbbbbb", 0.0f}, {"ccccccccccc", 0.0f}, {"ddddddddddd", 0.5f}};
    for (const auto& [id, progress] : cases) {
        // The lookup of thumbnails may be empty. Of the four rows only 60 of 120 gives a bar; 130
        // of 120 lies past the end and counts as unknown, rather than being cut to a full bar.
        EXPECT_FLOAT_EQ(video_item_from_entry(entry(id), {}, &db).progress, progress) << id;
    }
}

// The rows of a whole list are built from one query, not from four for each row; each row still gets its own
// video's facts (a channel id of its own or the stored one, its progress, its flags).
TEST_F(VideoRows, OneQueryReadsTheFactsOfAWholeList) {
    std::string fill = fmt::format("INSERT INTO subscriptions(id,name,logo) VALUES('{}','A','');", kChannel);
    std::vector<VideoEntry> entries;
    for (int i = 0; i < 500; ++i) {
        // One letter and ten digits make the eleven characters of a valid video id.
        const std::string id = fmt::format("v{:010}", i);
        fill += fmt::format("INSERT INTO videos VALUES('{0}','t','c','');", id);
        if (i % 3 == 0) fill += fmt::format("INSERT INTO video_channels VALUES('{}','{}');", id, kChannel);
        if (i % 5 == 0) fill += fmt::format("INSERT INTO favorites(id) VALUES('{}');", id);
        if (i % 7 == 0) fill += fmt::format("INSERT INTO playback_progress VALUES('{}',{},100,0,1);", id, i % 100);
        // Row 1 is not a multiple of 3, so it has no stored channel and can only be followed
        // through the id in its own entry.
        entries.push_back(entry(id, "c", i == 1 ? kChannel : ""));
    }
    testing_library::exec(db, fill);
    int statements = 0;
    // SQLite calls the callback when a statement starts to run. The lambda captures nothing, as a
    // C function pointer requires, and so reaches the counter through the context pointer.
    sqlite3_trace_v2(
        db.get(), SQLITE_TRACE_STMT,
        [](unsigned, void* count, void*, void*) {
            ++*static_cast<int*>(count);
            return 0;
        },
        &statements);
    const std::vector<VideoItem> rows = video_items_from_entries(entries, nullptr, &db);
    // Tracing stops before the count is read, so later statements on this connection cannot touch
    // the counter, which is local to the test.
    sqlite3_trace_v2(db.get(), 0, nullptr, nullptr);
    EXPECT_EQ(statements, 1);
    ASSERT_EQ(rows.size(), 500u);
    for (int i = 0; i < 500; ++i) {
        SCOPED_TRACE(i);
        const VideoItem& row = rows[static_cast<std::size_t>(i)];
        const bool followed = i % 3 == 0 || i == 1;
        EXPECT_EQ(row.channel_id.toStdString(), followed ? kChannel : "");
        EXPECT_EQ(row.subscribed, followed);
        EXPECT_EQ(row.favorite, i % 5 == 0);
        // Position i % 100 out of 100: row 7 gives 0.07 and row 105 gives 0.05. Row 0 has a stored
        // position of zero, which looks the same as none.
        EXPECT_FLOAT_EQ(row.progress, i % 7 == 0 ? static_cast<float>(i % 100) / 100 : 0.0f);
    }
}

TEST_F(VideoRows, ResumeAndFeedRowsCarryTheirLabels) {
    std::vector<ResumeItem> resume =
        resume_label({HistoryEntry{entry("aaaaaaaaaaa"), 65, 3725, false}, HistoryEntry{entry("bbbbbbbbbbb"), 1, 0, true}},
                     nullptr, &db);
    ASSERT_EQ(resume.size(), 2u);
    EXPECT_EQ(resume[0].resume_label, QString::fromUtf8("Reprendre · 1:05 / 62:05"));
    // Completed after one second of unknown length: completion alone decides the label.
    EXPECT_EQ(resume[1].resume_label, QString::fromUtf8("Revoir depuis le début"));
    // Both kinds of list share one row type. A history row leaves the date and the new mark unset,
    // and a feed row leaves the resume label empty.
    EXPECT_TRUE(resume[0].date_label.isEmpty());
    EXPECT_FALSE(resume[0].is_new);

    std::vector<ResumeItem> feed =
        feed_item_rows({FeedRow{entry("aaaaaaaaaaa"), 86400, true}, FeedRow{entry("bbbbbbbbbbb"), -1, false}}, nullptr, &db);
    ASSERT_EQ(feed.size(), 2u);
    // 86400 seconds is exactly one day after the epoch, and -1 is the second before it. The two
    // expected dates hold together only with no offset from UTC; an hour either way would move one
    // of them to another day.
    EXPECT_EQ(feed[0].date_label, "02/01/1970");
    EXPECT_TRUE(feed[0].is_new);
    EXPECT_EQ(feed[1].date_label, "31/12/1969");
    EXPECT_TRUE(feed[1].resume_label.isEmpty());
    EXPECT_EQ(feed[1].video.id, "bbbbbbbbbbb");
}

}  // namespace
