/*
 * Checks how a channel is listed through the external engine and how its JSON answer is read. The
 * first test fixes the command line, which depends on the engine's version and on the page wanted.
 * The next ones feed hand-made listings to the readers for the channel's identity and its videos,
 * and compare either the values or the exact French message. The last walks a list of entries for
 * those that are live. No process is started and no network is used.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "channels/channel_lookup.h"
#include "channels/live_check.h"

namespace {

using namespace brisquelle;
using json = nlohmann::json;

constexpr const char* kChannel = "UCabcdefghijklmnopqrstuv";
constexpr const char* kOther = "UCzyxwvutsrqponmlkjihgfe";

TEST(ChannelListing, ArgumentsFollowTheEngineVersion) {
    // Order matters: the tests below edit this list by position. "--" ends the options, so the
    // address after it cannot be read as one.
    const std::vector<std::string> full = {
        "--ignore-config", "--no-cache-dir", "--skip-download", "--flat-playlist", "--dump-single-json",
        "--use-extractors", "youtube:tab,youtube", "--playlist-end", "12", "--socket-timeout", "8", "--retries", "0",
        "--extractor-retries", "0", "--compat-options", "prefer-legacy-http-handler", "--",
        "https://www.youtube.com/channel/UCabcdefghijklmnopqrstuv/videos"};
    ASSERT_EQ(full.size(), 19u);
    EXPECT_EQ(channel_listing_arguments(full.back(), std::nullopt, 12, true), full);

    std::vector<std::string> paged = full;
    // Index 7 is "--playlist-end". Putting two words before it moves its value from index 8 to
    // index 10, the element replaced next.
    paged.insert(paged.begin() + 7, {"--playlist-start", "13"});
    paged[10] = "25";
    ASSERT_EQ(paged.size(), 21u);
    EXPECT_EQ(channel_listing_arguments(full.back(), 13, 25, true), paged);

    std::vector<std::string> legacy = full;
    // Removes indexes 15 and 16, the compatibility option and its value, and leaves "--" and the
    // address in place.
    legacy.erase(legacy.begin() + 15, legacy.begin() + 17);
    EXPECT_EQ(channel_listing_arguments(full.back(), std::nullopt, 12, false), legacy);

    // The option is passed from 2023.11.14 on; the day before is refused. A version that is not a
    // date counts as recent enough.
    const std::pair<const char*, bool> versions[] = {
        {"2023.03.04", false}, {"2023.11.13", false}, {"2023.11.14", true}, {"2025.01.15", true}, {"nightly", true}};
    for (const auto& [version, takes] : versions) EXPECT_EQ(engine_takes_legacy_handler_option(version), takes) << version;
}

TEST(ChannelIdentityReader, IdsNamesAndLogo) {
    struct Case {
        json listing;
        std::optional<std::string> expected;
        std::string outcome;  // "id|name|logo" or the message
    };
    // Expects no logo: the first uncropped avatar has no address, and neither the banner's nor the
    // later duplicate's is used in its place.
    const json avatar = json::array({{{"id", "banner"}, {"url", "https://b"}},
                                     {{"id", "avatar_uncropped"}},
                                     {{"id", "avatar_uncropped"}, {"url", "https://second"}}});
    // Two different channel ids in one listing are refused, but an id that is a video's is
    // ignored. A blank channel name falls back to the id even when an uploader is given. The title
    // serves as the name only when the listing has entries, since without them it need not be the
    // channel's.
    const Case cases[] = {
        {{{"channel_id", kChannel}, {"id", kOther}}, std::nullopt,
         "Identifiants de chaîne contradictoires : réponse refusée."},
        {{{"channel_id", kChannel}, {"id", kChannel}, {"channel", "Nom"}}, std::nullopt,
         std::string(kChannel) + "|Nom|"},
        {{{"channel_id", kChannel}, {"id", "aaaaaaaaaaa"}, {"uploader", "Up"}}, std::nullopt,
         std::string(kChannel) + "|Up|"},
        {{{"id", kChannel}, {"channel", "  "}, {"uploader", "Up"}}, std::nullopt, std::string(kChannel) + "|" + kChannel + "|"},
        {{{"id", kChannel}, {"title", "Titre"}}, std::nullopt, std::string(kChannel) + "|" + kChannel + "|"},
        {{{"id", kChannel}, {"title", "Titre"}, {"entries", json::array()}}, std::nullopt,
         std::string(kChannel) + "|Titre|"},
        {{{"channel_id", kChannel}, {"entries", json::array()}, {"thumbnails", avatar}}, std::nullopt,
         std::string(kChannel) + "|" + kChannel + "|"},
        {{{"channel_id", kChannel},
          {"entries", json::array()},
          {"thumbnails", json::array({{{"id", "avatar_uncropped"}, {"url", "https://yt3.ggpht.com/a"}}})}},
         std::nullopt, std::string(kChannel) + "|" + kChannel + "|https://yt3.ggpht.com/a"},
        {{{"channel_id", kChannel}}, std::string(kOther), "L’identité retournée ne correspond pas à la chaîne demandée."},
        {{{"channel_id", "UCshort"}}, std::nullopt,
         "YouTube n’a pas fourni d’identifiant stable de chaîne. Aucun abonnement créé."},
        {json::array(), std::nullopt, "YouTube n’a pas fourni d’identifiant stable de chaîne. Aucun abonnement créé."},
    };
    for (const Case& c : cases) {
        const Result<ChannelIdentity> identity = read_channel_identity(c.listing, c.expected);
        // Success and failure are folded into one string, so a row expecting a refusal also fails
        // when an identity comes back.
        const std::string outcome =
            identity ? identity->id + "|" + identity->name + "|" + identity->logo_url : identity.error().message;
        EXPECT_EQ(outcome, c.outcome) << c.listing.dump();
    }
    std::string long_name;
    // ç takes two bytes, so the cut expected below is at twice the character limit; a limit
    // applied to bytes would give half the name.
    for (int i = 0; i < 250; ++i) long_name += "ç";
    const Result<ChannelIdentity> bounded = read_channel_identity({{"channel_id", kChannel}, {"channel", long_name}}, {});
    EXPECT_EQ(bounded->name, long_name.substr(0, 2 * kChannelNameMaxCharacters));
}

TEST(ChannelVideosReader, EntriesTakeTheChannel) {
    // The first entry names no channel and takes the listing's id and name. The second has an
    // unusable id and is dropped. The third keeps its own channel name, and its "x", not a channel
    // id, does not count as another channel.
    const json listing = {{"channel_id", kChannel},
                          {"channel", "Nom"},
                          {"entries", json::array({{{"id", "aaaaaaaaaaa"}, {"title", "Un"}},
                                                   {{"id", "bad"}},
                                                   {{"id", "bbbbbbbbbbb"}, {"channel_id", "x"}, {"channel", "Autre"}}})}};
    const Result<std::vector<VideoEntry>> videos = collect_channel_videos(listing, kChannel);
    ASSERT_TRUE(videos.ok()) << videos.error().message;
    ASSERT_EQ(videos->size(), 2u);
    EXPECT_EQ((*videos)[0].channel_id, kChannel);
    EXPECT_EQ((*videos)[0].channel, "Nom");
    EXPECT_EQ((*videos)[1].channel, "Autre");

    // One entry from another channel refuses the whole answer instead of being skipped.
    json foreign = listing;
    foreign["entries"][0]["channel_id"] = kOther;
    EXPECT_EQ(collect_channel_videos(foreign, kChannel).error().message,
              "Une vidéo appartient à une autre chaîne : réponse refusée.");
    // An empty list is a valid answer with no videos. A list whose entries are all unusable is an
    // error, and a listing without the key is a different one.
    json empty = listing;
    empty["entries"] = json::array();
    EXPECT_TRUE(collect_channel_videos(empty, kChannel)->empty());
    json unusable = listing;
    unusable["entries"] = json::array({{{"id", "bad"}}});
    EXPECT_EQ(collect_channel_videos(unusable, kChannel).error().message, "Aucune vidéo trouvée pour cette recherche.");
    json missing = listing;
    missing.erase("entries");
    EXPECT_EQ(collect_channel_videos(missing, kChannel).error().message, "Aucun résultat exploitable");
}

TEST(LiveEntries, OnlyEntriesLiveNowOncePerId) {
    // live_status decides when it is present: "b" is out although is_live is true. is_live alone
    // is enough when the status is absent or null, as for "c" and "d". A contradiction ("e") or a
    // status that is not text ("f") keeps the entry out, as does a missing id.
    const json entries = json::array({
        {{"id", "a"}, {"live_status", "is_live"}},
        {{"id", "b"}, {"live_status", "was_live"}, {"is_live", true}},
        {{"id", "c"}, {"is_live", true}},
        {{"id", "d"}, {"live_status", nullptr}, {"is_live", true}},
        {{"id", "e"}, {"live_status", "is_live"}, {"is_live", false}},
        {{"id", "a"}, {"live_status", "is_live"}},
        {{"live_status", "is_live"}},
        "not an object",
        {{"id", "f"}, {"live_status", 1}, {"is_live", true}},
    });
    std::unordered_set<std::string> seen;
    std::vector<std::string> ids;
    // The position and the set of seen ids carry over between calls: each call resumes where the
    // last stopped, and the second "a" is skipped.
    auto position = entries.cbegin();
    while (auto entry = next_live_entry(position, entries.cend(), seen)) ids.push_back((*entry)["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "c", "d"}));
}

}  // namespace
