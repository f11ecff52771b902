// Reading yt-dlp's flat search answer into VideoEntry records.
#include <gtest/gtest.h>

#include "data_files.h"
#include "base/video_entry.h"
#include "tools/youtube/search.h"

namespace {

using namespace brisquelle;
using nlohmann::json;

std::string thumbnail_of(const json& thumbnails) { return choose_thumbnail(thumbnails); }

// The name ends up in the address, which lets a test tell two pictures of equal width apart.
json thumb(const std::string& name, json width, const std::string& scheme = "https://") {
    return {{"url", scheme + "i.ytimg.com/vi/x/" + name + ".jpg"}, {"width", width}};
}

// The recorded entries each carry one variation, so the indexes below belong to the data file and
// must change with it.
TEST(SearchReader, RecordedAnswerOfTwentyFourResults) {
    const auto entries = parse_search_results(youtube_test::data_file("search_24.json"));
    ASSERT_TRUE(entries.ok()) << entries.error().message;
    ASSERT_EQ(entries->size(), 24u);

    const VideoEntry& first = (*entries)[0];
    EXPECT_EQ(first.id, "x1Fh-zm9tbR");
    EXPECT_EQ(first.title, "Jazz du dimanche matin — café & piano");
    EXPECT_EQ(first.channel, "Chaîne Jazz 0");
    EXPECT_EQ(first.duration, "4:05");
    EXPECT_EQ(first.views, "15 k vues");
    EXPECT_EQ(first.thumbnail.substr(0, 40), "https://i.ytimg.com/vi/x1Fh-zm9tbR/hq720");
    EXPECT_NE(first.thumbnail.find("COgCEMoB"), std::string::npos);  // the 360-wide one, not the 720
    EXPECT_EQ(first.channel_id.size(), 24u);
    EXPECT_FALSE(first.live);

    // "live_status" "is_live" wins over "is_live" false; the audience replaces the views.
    EXPECT_TRUE((*entries)[1].live);
    // A live has an audience and no duration, so its duration label stays empty.
    EXPECT_EQ((*entries)[1].views, "12 k spectateurs");
    EXPECT_EQ((*entries)[1].duration, "");
    EXPECT_EQ((*entries)[4].views, "1 spectateurs");
    EXPECT_EQ((*entries)[5].views, "3 Md de vues");
    EXPECT_EQ((*entries)[5].duration, "3:00:00");
    EXPECT_TRUE((*entries)[6].thumbnail.ends_with("/hqdefault.jpg"));
    EXPECT_EQ((*entries)[7].channel, "Chaîne Jazz 7");  // from "uploader"
    EXPECT_EQ((*entries)[8].title, "");
    EXPECT_EQ((*entries)[9].title, "Sans titre");
    EXPECT_EQ((*entries)[10].thumbnail, "");
    EXPECT_EQ((*entries)[11].views, "");
    EXPECT_EQ((*entries)[12].views, "1 vue");
    EXPECT_EQ((*entries)[13].secondary, "");
    EXPECT_EQ((*entries)[14].duration, "0:00");
    EXPECT_FALSE((*entries)[15].live);
    EXPECT_TRUE((*entries)[16].live);  // another status text, "is_live" true
    EXPECT_EQ((*entries)[16].views, "999 spectateurs");
}

TEST(SearchReader, KeepsValidIdsInOrderAndCutsDescriptions) {
    // An id must be text of exactly 11 characters. The entries with 5 or 12 characters, with an
    // 11-digit number, without an id, and the one that is no object are skipped, and the two valid
    // ones keep their order.
    const json document = {{"entries",
                            {{{"id", "short"}},
                             {{"id", "abcdefghijk"}, {"description", std::string(250, 'e') + "é"}},
                             "not an object",
                             {{"id", "abcdefghijkl"}},
                             {{"id", 12345678901}},
                             {{"title", "no id"}},
                             {{"id", "ABCDEFGHIJ_"}, {"description", "court"}, {"channel", 5}, {"uploader", "u"}}}}};
    const auto entries = parse_search_results(document.dump());
    ASSERT_TRUE(entries.ok());
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].id, "abcdefghijk");
    // The entry has no title field, so it gets this placeholder.
    EXPECT_EQ((*entries)[0].title, "Sans titre");
    EXPECT_EQ((*entries)[0].secondary, std::string(240, 'e'));
    EXPECT_EQ((*entries)[1].id, "ABCDEFGHIJ_");
    EXPECT_EQ((*entries)[1].secondary, "court");
    // A channel that is not text counts as absent, so the uploader takes its place.
    EXPECT_EQ((*entries)[1].channel, "u");

    // 240 scalar values, not bytes: accented letters are kept whole.
    std::string accented;
    for (int i = 0; i < 250; ++i) accented += "é";
    const json document_accented = {{"entries", {{{"id", "abcdefghijk"}, {"description", accented}}}}};
    const auto cut = parse_search_results(document_accented.dump());
    ASSERT_TRUE(cut.ok());
    // 240 letters of two bytes each.
    EXPECT_EQ((*cut)[0].secondary.size(), 480u);
}

TEST(SearchReader, Failures) {
    // Three stages fail with three messages: text that is not one complete JSON value, JSON
    // without an array of entries, and an array in which no entry has a valid id. The last case
    // tries 10 characters, 12 characters, and 11 with a character that ids do not allow.
    const std::pair<std::string, const char*> cases[] = {
        {"", "Réponse YouTube invalide"},
        {"{\"entries\": [", "Réponse YouTube invalide"},
        {"{\"entries\": []} trailing", "Réponse YouTube invalide"},
        {"[1, 2]", "Aucun résultat exploitable"},
        {"{\"entries\": {}}", "Aucun résultat exploitable"},
        {"{\"title\": \"Jazz\"}", "Aucun résultat exploitable"},
        {"{\"entries\": []}", "Aucune vidéo trouvée pour cette recherche."},
        {"{\"entries\": [{\"id\": \"abcdefghij\"}, {\"id\": \"abcdefghijkl\"}, {\"id\": \"abcdefghi!k\"}]}",
         "Aucune vidéo trouvée pour cette recherche."},
    };
    for (const auto& [bytes, message] : cases) {
        const auto entries = parse_search_results(bytes);
        ASSERT_FALSE(entries.ok()) << bytes;
        EXPECT_EQ(entries.error().message, message) << bytes;
    }
}

// yt-dlp writes a text with an unpaired surrogate as that one escape: the entry's text takes U+FFFD for it and
// the other entries stand; a pair, an escaped backslash and the parser's other refusals are left as they are.
TEST(SearchReader, UnpairedSurrogateEscapesBecomeReplacementCharacters) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    // In the fourth case the first high surrogate is followed by another high one and stands
    // alone, the middle two form a pair, and the last low one is left over. In the last case two
    // of the three backslashes make one literal backslash and the third starts the escape.
    const std::pair<std::string, std::string> titles[] = {
        {R"(\ud800)", r},
        {R"(a\udc00b)", "a" + r + "b"},
        {R"(\uD83D\uDE00)", "\xF0\x9F\x98\x80"},                 // a pair: U+1F600
        {R"(\ud83d\ud83d\ude00\ude00)", r + "\xF0\x9F\x98\x80" + r},
        {R"(\ud800\u00e9)", r + "é"},
        {R"(\\ud800)", R"(\ud800)"},                              // an escaped backslash, then letters
        {R"(\\\ud800)", "\\" + r},
    };
    for (const auto& [escaped, title] : titles) {
        // The tested title sits between two other entries, and the third always has an unpaired
        // surrogate in its channel, so each case also shows that several are replaced in one
        // answer.
        const std::string answer = R"({"entries": [{"id": "aaaaaaaaaaa", "title": "Premier"},
                                                   {"id": "bbbbbbbbbbb", "title": ")" + escaped + R"("},
                                                   {"id": "ccccccccccc", "channel": "Chaîne \ud800"}]})";
        const auto entries = parse_search_results(answer);
        ASSERT_TRUE(entries.ok()) << escaped << ": " << entries.error().message;
        ASSERT_EQ(entries->size(), 3u) << escaped;
        EXPECT_EQ((*entries)[0].title, "Premier");
        EXPECT_EQ((*entries)[1].title, title) << escaped;
        EXPECT_EQ((*entries)[2].channel, "Chaîne " + r);
    }
    // Replacing surrogates must not make broken JSON acceptable: an escape cut short, one without
    // hex digits, one outside any string, and a repairable title in a document whose outer object
    // is never closed.
    for (const char* refused : {R"({"entries": [{"id": "aaaaaaaaaaa", "title": "\ud8"}]})",
                                R"({"entries": [{"id": "aaaaaaaaaaa", "title": "\uzzzz"}]})",
                                R"({"entries": [{"id": "aaaaaaaaaaa"}], \ud800})",
                                R"({"entries": [{"id": "aaaaaaaaaaa", "title": "\ud800"}])"}) {
        const auto entries = parse_search_results(refused);
        ASSERT_FALSE(entries.ok()) << refused;
        EXPECT_EQ(entries.error().message, "Réponse YouTube invalide") << refused;
    }
}

// Titles, channel names and descriptions enter bounded by characters, without the controls that reorder text.
TEST(SearchReader, OutsideTextsAreBoundedAndCannotReorderWhatIsDrawn) {
    // Grows by two bytes a turn to 100,000 bytes, which is 50,000 letters.
    std::string huge;
    while (huge.size() < 100'000) huge += "é";
    const json document = {{"entries",
                            {{{"id", "aaaaaaaaaaa"}, {"title", huge}, {"channel", huge}, {"description", huge}},
                             {{"id", "bbbbbbbbbbb"},
                              {"title", "Essai \u202Eexe.cba"},
                              {"uploader", "\u2067Nom\u2069"},
                              {"description", "\u202Dtexte\u202C"}}}}};
    const auto entries = parse_search_results(document.dump());
    ASSERT_TRUE(entries.ok()) << entries.error().message;
    const VideoEntry& long_one = (*entries)[0];
    // The limits count characters and "é" takes two bytes, hence twice the limit; a cut by bytes
    // would keep only half as much.
    EXPECT_EQ(long_one.title, huge.substr(0, 2 * kVideoTitleMaxCharacters));
    EXPECT_EQ(long_one.channel, huge.substr(0, 2 * kChannelNameMaxCharacters));
    EXPECT_EQ(long_one.secondary, huge.substr(0, 2 * kSearchSecondaryMaxCharacters));
    // Overrides and isolates, with the characters that close them, are removed while the visible
    // letters stay in their stored order.
    const VideoEntry& reordering = (*entries)[1];
    EXPECT_EQ(reordering.title, "Essai exe.cba");
    EXPECT_EQ(reordering.channel, "Nom");
    EXPECT_EQ(reordering.secondary, "texte");
}

// The expectations show an order of choice: first an https picture in a preferred range of widths,
// then a wider one, and at last whatever the final element holds.
TEST(SearchReader, ThumbnailChoice) {
    EXPECT_EQ(thumbnail_of(json::array({thumb("168", 168), thumb("196", 196), thumb("246", 246), thumb("336", 336),
                                        thumb("480", 480)})),
              "https://i.ytimg.com/vi/x/480.jpg");
    // No width is in the preferred range, so the larger picture is taken instead of one that is
    // too small.
    EXPECT_EQ(thumbnail_of(json::array({thumb("120", 120), thumb("1280", 1280)})), "https://i.ytimg.com/vi/x/1280.jpg");
    // Above the range the narrowest wins, so 1280 beats 1920, and of two equals the first is
    // taken.
    EXPECT_EQ(thumbnail_of(json::array({thumb("1920", 1920), thumb("1280a", 1280), thumb("1280b", 1280)})),
              "https://i.ytimg.com/vi/x/1280a.jpg");
    // Both are too narrow to be chosen by width, which leaves the last element.
    EXPECT_EQ(thumbnail_of(json::array({thumb("120", 120), thumb("168", 168)})), "https://i.ytimg.com/vi/x/168.jpg");
    // Inside the range a tie goes to the later element, the opposite of the rule for wider
    // pictures.
    EXPECT_EQ(thumbnail_of(json::array({thumb("480a", 480), thumb("480b", 480)})), "https://i.ytimg.com/vi/x/480b.jpg");
    // Bounds of the preferred range are inclusive.
    EXPECT_EQ(thumbnail_of(json::array({thumb("640", 640), thumb("320", 320)})), "https://i.ytimg.com/vi/x/640.jpg");
    // An http address or a width with a fraction is not chosen by width, but the last element can still be taken.
    EXPECT_EQ(thumbnail_of(json::array({thumb("480", 480, "http://"), thumb("120", 120)})),
              "https://i.ytimg.com/vi/x/120.jpg");
    // Being last does not help the http picture while another can be chosen by width.
    EXPECT_EQ(thumbnail_of(json::array({thumb("360", 360), thumb("480", 480, "http://")})),
              "https://i.ytimg.com/vi/x/360.jpg");
    // The fallback to the last element does not check the scheme, so an http address can come out
    // of here.
    EXPECT_EQ(thumbnail_of(json::array({thumb("120", 120), thumb("480", 480, "http://")})),
              "http://i.ytimg.com/vi/x/480.jpg");
    // 480.0 and 1e3 are floating-point numbers in JSON and do not count as widths, nor does -1, so
    // the last element is taken for its place alone.
    EXPECT_EQ(thumbnail_of(json::parse(R"([{"url":"https://a/480.0","width":480.0},{"url":"https://a/1e3","width":1e3},
                                           {"url":"https://a/last","width":-1}])")),
              "https://a/last");
    // An element that is not an object is passed over when a width decides.
    EXPECT_EQ(thumbnail_of(json::parse(R"([{"url":"https://a/360","width":360}, 7])")), "https://a/360");
    // The fallback looks at the last element only. It has no address, so the result is empty and
    // the 100-wide picture is not tried.
    EXPECT_EQ(thumbnail_of(json::parse(R"([{"url":"https://a/100","width":100}, 7])")), "");
    EXPECT_EQ(thumbnail_of(json::array()), "");
    EXPECT_EQ(thumbnail_of(json("https://a/b.jpg")), "");
}

TEST(SearchArguments, QueryAfterTheSeparatorInsideTheTarget) {
    // The query looks like an option, but it stands after "--" and shares one argument with the
    // "ytsearch48:" prefix, so yt-dlp takes it as search text. The prefix carries the requested
    // number of results.
    EXPECT_EQ(search_arguments("--exec rm", 48),
              (std::vector<std::string>{"--ignore-config", "--no-cache-dir", "--no-playlist", "--flat-playlist",
                                        "--dump-single-json", "--socket-timeout", "12", "--retries", "1", "--",
                                        "ytsearch48:--exec rm"}));
}

}  // namespace
