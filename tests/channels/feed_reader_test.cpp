/*
 * Checks parse_channel_feed on feeds built in memory by feed_document, then parse_rfc3339_seconds
 * on bare strings. A test typically starts from a valid feed, changes one field or a piece of
 * markup, and compares the items or the exact French error message. read_ok and read_error wrap
 * the same call with the same followed channel, so an accepted and a refused feed differ only in
 * their body. The tests use neither the network nor a library file, and the one object they share
 * is constant.
 */
#include <gtest/gtest.h>

#include "channels/feed_reader.h"
#include "feed_text.h"
#include "tools/youtube/counts.h"

namespace {

using namespace brisquelle;
using namespace channel_tests;

// The name differs from the "Nom" that feed_document writes, so an item shows whether its channel
// name came from this row or from the feed.
const SubscriptionRow kChannel{kFollowedId, "Nom suivi", ""};

// A refused feed fails the test with its message and gives an empty list, so callers check the
// size or use at(0) before they touch an item.
std::vector<FeedItem> read_ok(const std::string& body) {
    Result<std::vector<FeedItem>> items = parse_channel_feed(body, kChannel);
    EXPECT_TRUE(items.ok()) << items.error().message;
    return items ? std::move(items).value() : std::vector<FeedItem>{};
}

// An accepted feed gives "accepted", which is none of the expected messages, so the comparison
// fails with a readable difference.
std::string read_error(const std::string& body) {
    Result<std::vector<FeedItem>> items = parse_channel_feed(body, kChannel);
    return items ? std::string("accepted") : items.error().message;
}

TEST(FeedReader, ItemsCarryTheFollowedChannelAndComeNewestFirst) {
    std::vector<FeedEntry> entries = numbered_entries(3);
    // 10:00 at +02:00 is 08:00 UTC, and the .999 is dropped rather than rounded up, so the seconds
    // are 1714550400.
    entries[1].published = "2024-05-01T10:00:00.999+02:00";
    entries[2].published = "2024-05-01T08:00:00Z";  // the same instant: video id order
    const std::vector<FeedItem> items = read_ok(feed_document(entries));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].entry.id, "vid00000000");
    EXPECT_EQ(items[0].published, kNewest);
    EXPECT_EQ(items[1].entry.id, "vid00000001");
    EXPECT_EQ(items[1].published, 1714550400);
    EXPECT_EQ(items[2].entry.id, "vid00000002");
    EXPECT_EQ(items[2].published, 1714550400);
    const VideoEntry& entry = items[0].entry;
    EXPECT_EQ(entry.title, "Vidéo 0");
    EXPECT_EQ(entry.channel, "Nom suivi");
    EXPECT_EQ(entry.channel_id, kFollowedId);
    EXPECT_EQ(entry.thumbnail, "https://i.ytimg.com/vi/vid00000000/hqdefault.jpg");
    EXPECT_EQ(entry.views, format_view_count(12345));
    // The feed carries no duration, so the field stays empty.
    EXPECT_EQ(entry.duration, "");
    EXPECT_FALSE(entry.live);
}

TEST(FeedReader, Refusals) {
    // Changes only the second of two entries: a single bad entry refuses the whole feed, even
    // after a good one.
    const auto with = [](auto change) {
        std::vector<FeedEntry> entries = numbered_entries(2);
        change(entries[1]);
        return feed_document(entries);
    };
    // The rss case has the right channel id in the right namespace and still fails, so the root
    // element counts too. An entry must give the full id with its UC; the short form that the feed
    // header uses by default is refused there. 1970-01-01T00:00:00Z is a well-formed date, but its
    // time is 0, so it gets the message for a bad item and not the one for a bad date.
    const std::pair<std::string, std::string> cases[] = {
        {feed_document({}, "UCotherotherotherotherot"), "L’identité du flux ne correspond pas à la chaîne suivie."},
        {feed_document({}, ""), "L’identité du flux ne correspond pas à la chaîne suivie."},
        {"<?xml version=\"1.0\"?><rss xmlns:yt=\"http://www.youtube.com/xml/schemas/2015\"><yt:channelId>" +
             std::string(kFollowedId) + "</yt:channelId></rss>",
         "L’identité du flux ne correspond pas à la chaîne suivie."},
        {with([](FeedEntry& e) { e.channel_id = "abcdefghijklmnopqrstuv"; }), "Identité de publication contradictoire"},
        {with([](FeedEntry& e) { e.channel_id = "UCotherotherotherotherot"; }), "Identité de publication contradictoire"},
        {with([](FeedEntry& e) { e.published = "2024-02-30T10:00:00Z"; }), "Date de publication invalide"},
        {with([](FeedEntry& e) { e.published = "2024-05-01 10:00:00"; }), "Date de publication invalide"},
        {with([](FeedEntry& e) { e.published = "2024-05-01T10:00:00.Z"; }), "Date de publication invalide"},
        {with([](FeedEntry& e) { e.published = "1970-01-01T00:00:00Z"; }), "Publication invalide"},
        {with([](FeedEntry& e) { e.video_id = "short"; }), "Publication invalide"},
        {with([](FeedEntry& e) { e.video_id = ""; }), "Identifiant vidéo absent"},
        {feed_document(numbered_entries(1)).substr(0, 300), "Flux de chaîne XML invalide"},
        {"\xff" + feed_document({}), "Encodage du flux invalide"},
    };
    for (const auto& [body, message] : cases) EXPECT_EQ(read_error(body), message) << body;
    std::string missing_date = feed_document(numbered_entries(1));
    // The erased length fits because numbered_entries writes the 20-character form ending in Z;
    // the default of FeedEntry, with +00:00, is longer and would leave a tail behind.
    missing_date.erase(missing_date.find("<published>"), std::string("<published>2024-05-01T10:00:00Z</published>").size());
    EXPECT_EQ(read_error(missing_date), "Date de publication absente");
}

TEST(FeedReader, DocumentTypeDeclarationIsRefused) {
    // Declares an entity that the title then refers to. The second document below has a bare
    // doctype without entities and gets the same answer, so the declaration itself is what is
    // refused.
    const std::string head =
        "<?xml version=\"1.0\"?><!DOCTYPE feed [<!ENTITY t \"Piégé\">]>";
    std::vector<FeedEntry> entries = numbered_entries(1);
    entries[0].title = "&t;";
    EXPECT_EQ(read_error(feed_document(entries, "abcdefghijklmnopqrstuv", head)), "Flux de chaîne XML invalide");
    EXPECT_EQ(read_error(feed_document({}, "abcdefghijklmnopqrstuv", "<!DOCTYPE feed>")), "Flux de chaîne XML invalide");
}

TEST(FeedReader, ReadsUtf8WhateverTheDeclarationSays) {
    std::vector<FeedEntry> entries = numbered_entries(1);
    entries[0].title = "Café €";
    // The bytes stay UTF-8 while the declaration names another encoding. A parser that obeyed it
    // would read the two bytes of "é" as two Latin-1 characters.
    const std::string latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    EXPECT_EQ(read_ok(feed_document(entries, "abcdefghijklmnopqrstuv", latin)).at(0).entry.title, "Café €");
    const std::string utf16 = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
    EXPECT_EQ(read_ok(feed_document(entries, "abcdefghijklmnopqrstuv", utf16)).at(0).entry.title, "Café €");
    // The same title in Latin-1 bytes is refused, whatever the declaration promises.
    entries[0].title = "Caf\xe9";
    EXPECT_EQ(read_error(feed_document(entries, "abcdefghijklmnopqrstuv", latin)), "Encodage du flux invalide");
}

TEST(FeedReader, FirstChildTextJoinsTextAndCdataPieces) {
    // The markup goes into the document as it stands. The first case crosses an entity, a CDATA
    // section and a character reference (&#x74; is "t") and still gives one string, while "Avant"
    // shows that joining stops at a comment. Spaces at both ends are kept.
    const std::pair<std::string, std::string> titles[] = {
        {"Un &amp; <![CDATA[deux <b>]]> &#x74;rois", "Un & deux <b> trois"},
        {"", "vid00000000"},                  // an empty title is absent: the video id stands in
        {"<!-- note -->Texte", "vid00000000"},  // first child node is not text
        {"Avant<!-- note -->Après", "Avant"},
        {"  espaces  ", "  espaces  "},
    };
    for (const auto& [markup, expected] : titles) {
        std::vector<FeedEntry> entries = numbered_entries(1);
        entries[0].title = markup;
        const std::vector<FeedItem> items = read_ok(feed_document(entries));
        ASSERT_EQ(items.size(), 1u) << markup;
        EXPECT_EQ(items[0].entry.title, expected) << markup;
    }
}

TEST(FeedReader, ChannelIdentityUsesTheFirstChannelElementOnly) {
    std::string body = feed_document({}, "");
    // The header already holds an empty yt:channelId, and the good one goes in after it. The empty
    // one is not skipped, so the feed is refused.
    body.insert(body.find("<title>Nom</title>"), "<yt:channelId>" + std::string(kFollowedId) + "</yt:channelId>");
    EXPECT_EQ(read_error(body), "L’identité du flux ne correspond pas à la chaîne suivie.");
    // The header may also give the id with its UC. A feed without entries is a success with no
    // items.
    EXPECT_EQ(read_ok(feed_document({}, kFollowedId)).size(), 0u);
}

TEST(FeedReader, EntryLimitDuplicatesAndViews) {
    // Thirty entries are read and entry 5 repeats the id of entry 4, which leaves 29. Reading
    // entry 30 would refuse the whole feed for its empty id.
    std::vector<FeedEntry> entries = numbered_entries(40);
    entries[30].video_id = "";  // the 31st entry is never read
    entries[5].video_id = entries[4].video_id;
    const std::vector<FeedItem> items = read_ok(feed_document(entries));
    EXPECT_EQ(items.size(), 29u);

    std::vector<FeedEntry> views = numbered_entries(3);
    std::string body = feed_document(views);
    const std::string stats = "<media:statistics views=\"12345\"/>";
    // Each replace hits the first match left, so the second call finds the element of entry 1. A
    // value that is not a number, or a views attribute in another namespace, leaves the text empty
    // without refusing the item.
    body.replace(body.find(stats), stats.size(), "<media:statistics views=\"n/a\"/>");
    body.replace(body.find(stats), stats.size(), "<media:statistics xmlns:o=\"urn:o\" o:views=\"7\"/>");
    const std::vector<FeedItem> read = read_ok(body);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].entry.views, "");
    EXPECT_EQ(read[1].entry.views, "");
    EXPECT_EQ(read[2].entry.views, format_view_count(12345));
}

TEST(FeedReader, SizeLimit) {
    std::string body = feed_document(numbered_entries(1));
    body.insert(body.size() - std::string("</feed>").size(), "<!--");
    // The open comment is filled with spaces up to the exact limit; the 3 bytes held back are for
    // the closing "-->".
    const std::size_t room = kFeedMaxBytes - body.size() - 3;
    body.insert(body.size() - std::string("</feed>").size(), std::string(room, ' ') + "-->");
    ASSERT_EQ(body.size(), kFeedMaxBytes);
    EXPECT_EQ(read_ok(body).size(), 1u);
    // One byte too many. The space also makes the XML malformed, since it precedes the
    // declaration, yet the answer is about size: the size is tested before the parsing.
    body.insert(0, " ");
    EXPECT_EQ(read_error(body), "Flux de chaîne trop volumineux");
}

TEST(FeedReader, LongTitlesAreCut) {
    std::vector<FeedEntry> entries = numbered_entries(1);
    std::string title;
    // Each "é" takes two bytes, so the title has 800 bytes and the 600 that remain are 300 whole
    // characters.
    for (int i = 0; i < 400; ++i) title += "é";
    entries[0].title = title;
    const std::vector<FeedItem> items = read_ok(feed_document(entries));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].entry.title, title.substr(0, 600));
}

TEST(Rfc3339, Instants) {
    // The first three spell one instant: 10:00 less two hours, 08:00 itself, and 07:30 plus the
    // half hour of -00:30. Lower-case letters and a space in place of T are accepted, but an
    // offset is required and its hours take two digits.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"2024-05-01T10:00:00.999+02:00", 1714550400},
        {"2024-05-01t08:00:00z", 1714550400},
        {"2024-05-01 07:30:00-00:30", 1714550400},
        {"2024-02-29T00:00:00Z", 1709164800},
        {"2023-02-29T00:00:00Z", std::nullopt},
        {"2024-05-01T24:00:00Z", std::nullopt},
        {"2024-05-01T10:00:00+2:00", std::nullopt},
        {"2024-05-01T10:00:00", std::nullopt},
        {"24-05-01T10:00:00Z", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_rfc3339_seconds(text), expected) << text;
}

}  // namespace
