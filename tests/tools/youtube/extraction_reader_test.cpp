// Reading yt-dlp's extraction answer into a StreamInfo: sources, sound, headers, qualities, labels and checks.
#include <gtest/gtest.h>

#include "data_files.h"
#include "tools/youtube/extraction.h"
#include "base/text.h"

namespace {

using namespace brisquelle;
using nlohmann::json;

json document(const std::string& name) { return json::parse(youtube_test::data_file(name)); }

// Goes back through text so that edited documents enter by the same parser as a real answer.
Result<StreamInfo> read(const json& root, StreamQuality quality = StreamQuality::automatic()) {
    return parse_stream_info(root.dump(), quality);
}

// Gives success a text of its own, so one comparison covers both outcomes and a mismatch shows the
// actual message.
std::string failure(const json& root, StreamQuality quality = StreamQuality::automatic()) {
    const auto info = read(root, quality);
    return info.ok() ? std::string("(success)") : info.error().message;
}

constexpr const char* kIosAgent = "com.google.ios.youtube/19.29.1 (iPhone16,2; U; CPU iOS 17_5_1 like Mac OS X;)";

TEST(ExtractionReader, SeparateVideoAndAudio) {
    const auto info = read(document("extraction_split.json"), StreamQuality::lines(720));
    ASSERT_TRUE(info.ok()) << info.error().message;
    EXPECT_TRUE(info->video_url.starts_with("https://rr3---sn-25ge7nsk.googlevideo.com/videoplayback?"));
    // The chosen formats are recognised by the itag in their addresses, 247 for the picture and
    // 251 for the sound, and the selection record below must name the same two.
    EXPECT_NE(info->video_url.find("itag=247"), std::string::npos);
    ASSERT_TRUE(info->audio_url.has_value());
    EXPECT_NE(info->audio_url->find("itag=251"), std::string::npos);
    EXPECT_EQ(info->height, 720u);
    // 144 and 1440 are not offered, and the 1080-line storyboard has no video codec.
    EXPECT_EQ(info->qualities, (std::vector<std::string>{"Auto", "360p", "720p"}));
    EXPECT_EQ(info->views, "15 k vues");
    EXPECT_EQ(info->date, "5 mars 2024");
    EXPECT_EQ(info->followers, "1,2 M abonnés");
    EXPECT_EQ(info->channel_id, "UCuAXFkgsw1L7xaCfnd5JJOw");
    // Counted in scalar values, not bytes, so accented letters do not shorten the description.
    EXPECT_EQ(count_scalar_values(info->description), 4000u);
    EXPECT_FALSE(info->announced_start.has_value());
    EXPECT_FALSE(info->active_live());
    EXPECT_EQ(info->selection["separate_audio"], true);
    EXPECT_EQ(info->selection["video"]["format_id"], "247");
    EXPECT_EQ(info->selection["audio"]["format_id"], "251");
    EXPECT_EQ(info->selection["selection"]["format_id"], "247+251");
    // Pins the order of the keys as well: sorted by name, "audio" would come between "active_live"
    // and "video".
    EXPECT_TRUE(info->selection.dump().starts_with(R"({"active_live":false,"video":{"format_id":"247","vcodec":"vp9")"))
        << info->selection.dump();

    // One line per header: the formats' own spelling replaces the root's and moves to the end.
    EXPECT_EQ(info->headers,
              (std::vector<std::string>{"Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8",
                                        "Accept-Language: en-us,en;q=0.5", "Origin: https://www.youtube.com",
                                        "Sec-Fetch-Mode: navigate", std::string("user-agent: ") + kIosAgent}));
}

TEST(ExtractionReader, HeaderMergeRules) {
    std::vector<std::string> lines;
    // Only two of the six fields become lines. An empty name, a name with an underscore or a
    // space, and a value that is not text are skipped without failing the merge. The json object
    // iterates its keys in sorted order, which is why Referer comes before User-Agent.
    ASSERT_TRUE(merge_http_headers(lines, json{{"User-Agent", "A"}, {"Referer", "https://r/"}, {"X_Custom", "no"},
                                               {"Cookie", 5}, {"", "empty"}, {"X Space", "no"}})
                    .ok());
    EXPECT_EQ(lines, (std::vector<std::string>{"Referer: https://r/", "User-Agent: A"}));
    // Names are compared without regard to case, so this replaces the earlier line instead of
    // adding a second one, and the new spelling is kept.
    ASSERT_TRUE(merge_http_headers(lines, json{{"user-agent", "B"}}).ok());
    EXPECT_EQ(lines, (std::vector<std::string>{"Referer: https://r/", "user-agent: B"}));
    // Headers that are not an object count as none, not as an error.
    ASSERT_TRUE(merge_http_headers(lines, json("not an object")).ok());

    // Unlike an unusable name, a control character in the value fails the merge. The cases cover
    // line feed, carriage return, tab, DEL, U+0085 from the C1 range and NUL.
    for (const char* bad : {"a\nb", "a\rb", "tab\tb", "del\x7f", "c1\xc2\x85", "nul"}) {
        std::string value = bad;
        // A C string would end at the NUL, so that case is built with an explicit length of three
        // bytes.
        if (value == "nul") value = std::string("a\0b", 3);
        std::vector<std::string> untouched{"Referer: x"};
        const Status merged = merge_http_headers(untouched, json{{"Cookie", value}});
        ASSERT_FALSE(merged.ok()) << bad;
        EXPECT_EQ(merged.error().message, "En-têtes de flux invalides");
    }
    // U+00A0 and U+00E9 are not control characters.
    EXPECT_TRUE(merge_http_headers(lines, json{{"Accept-Language", "fr\u00a0é"}}).ok());

    // The same check reaches the headers of a single requested format. Here the line feed would
    // otherwise start a header line of its own.
    json root = document("extraction_split.json");
    root["requested_formats"][1]["http_headers"]["Cookie"] = "a=1\nInjected: yes";
    EXPECT_EQ(failure(root), "En-têtes de flux invalides");
}

TEST(ExtractionReader, CombinedStreamWithoutDateOrViews) {
    const auto info = read(document("extraction_combined.json"));
    ASSERT_TRUE(info.ok()) << info.error().message;
    EXPECT_NE(info->video_url.find("itag=18"), std::string::npos);
    EXPECT_FALSE(info->audio_url.has_value());
    // With one address for both, the audio entry of the selection repeats the video entry instead
    // of being empty.
    EXPECT_EQ(info->selection["separate_audio"], false);
    EXPECT_EQ(info->selection["audio"], info->selection["video"]);
    EXPECT_EQ(info->views, "");
    EXPECT_EQ(info->date, "");  // hyphenated
    EXPECT_EQ(info->followers, "999 abonnés");
    EXPECT_EQ(info->height, 360u);

    // Same document with the date in eight plain digits, which shows that the hyphens alone
    // emptied the label above.
    json dated = document("extraction_combined.json");
    dated["upload_date"] = "20240305";
    EXPECT_EQ(read(dated)->date, "5 mars 2024");
}

// Counts past what the labels can mean leave their label empty; the description cannot reorder what is drawn.
TEST(ExtractionReader, WatchLabelsOfUnknownCountsAndReorderingDescriptions) {
    json root = document("extraction_combined.json");
    // As a double this is 2^64, far above the 10^12 from which the counts have no label.
    root["view_count"] = 18446744073709551615.0;
    root["channel_follower_count"] = 1e30;
    root["description"] = "Ligne \u202Eexe.cba\u202C fin";
    const auto info = read(root);
    ASSERT_TRUE(info.ok()) << info.error().message;
    EXPECT_EQ(info->views, "");
    EXPECT_EQ(info->followers, "");
    EXPECT_EQ(info->description, "Ligne exe.cba fin");

    // A live shows its current audience instead of its views. Both counts are past the limit here,
    // so no label can come from either.
    root["live_status"] = "is_live";
    root["concurrent_view_count"] = 1e13;
    EXPECT_EQ(read(root)->views, "");
}

TEST(ExtractionReader, SoundTrackRules) {
    json video_only = document("extraction_split.json");
    // Drops the audio element and leaves the video one alone.
    video_only["requested_formats"].erase(1);
    EXPECT_EQ(failure(video_only), "Le flux ne contient pas de piste audio. Essayez une autre qualité.");
    // With the acodec field gone, the same lone element is accepted: a codec that is not stated is
    // not taken for silence.
    video_only["requested_formats"][0].erase("acodec");
    EXPECT_EQ(failure(video_only), "(success)");

    // A combined stream that states it has no sound is refused in the same way as a lone video
    // element.
    json combined_mute = document("extraction_combined.json");
    combined_mute["acodec"] = "none";
    EXPECT_EQ(failure(combined_mute), "Le flux ne contient pas de piste audio. Essayez une autre qualité.");

    // A live's HLS audio without a codec name is its audio; the same element of a video on demand is not.
    const auto live = read(document("extraction_live.json"));
    ASSERT_TRUE(live.ok()) << live.error().message;
    ASSERT_TRUE(live->audio_url.has_value());
    EXPECT_NE(live->audio_url->find("itag/234"), std::string::npos);
    EXPECT_TRUE(live->active_live());
    EXPECT_EQ(live->views, "12 k spectateurs");
    EXPECT_EQ(live->date, "5 mars 2024");

    // Both live fields change, since either could mark the video as live. The audio element itself
    // stays as it was, so the refusal comes from the status alone.
    json not_live = document("extraction_live.json");
    not_live["is_live"] = false;
    not_live["live_status"] = "was_live";
    EXPECT_EQ(failure(not_live), "Le flux ne contient pas de piste audio. Essayez une autre qualité.");
}

// Covers check_stream_url on its own, then the same refusals reached through a whole document.
TEST(ExtractionReader, AddressChecks) {
    EXPECT_EQ(check_stream_url(json(nullptr)).error().message, "Adresse du flux absente");
    EXPECT_EQ(check_stream_url(json(42)).error().message, "Adresse du flux absente");
    for (const char* bad : {"http://rr1.googlevideo.com/v", "HTTPS://rr1.googlevideo.com/v", "file:///etc/passwd",
                            "https://a/\nb", "https://a/\xc2\x9f", "av://lavfi:testsrc"}) {
        EXPECT_EQ(check_stream_url(json(bad)).error().message, "Le flux vidéo doit utiliser HTTPS.") << bad;
    }
    // Other characters outside ASCII pass and come back unchanged, without percent-encoding.
    EXPECT_EQ(*check_stream_url(json("https://a/é")), "https://a/é");

    // Each of the two formats is checked: this removes the audio address, and the next case spoils
    // the video one.
    json missing = document("extraction_split.json");
    missing["requested_formats"][1].erase("url");
    EXPECT_EQ(failure(missing), "Adresse du flux absente");
    json plain = document("extraction_split.json");
    plain["requested_formats"][0]["url"] = "http://rr3.googlevideo.com/videoplayback";
    EXPECT_EQ(failure(plain), "Le flux vidéo doit utiliser HTTPS.");
    // Valid JSON of the wrong shape fails later, for want of an address; only text that is not
    // JSON gives the metadata message.
    EXPECT_EQ(failure(json::parse("[1]")), "Adresse du flux absente");
    EXPECT_EQ(parse_stream_info("<html>", StreamQuality::automatic()).error().message,
              "Métadonnées de lecture invalides");
}

// An exact quality is a demand, not a preference: even a higher picture than the one asked for is
// refused.
TEST(ExtractionReader, ExactHeightRefusals) {
    json higher = document("extraction_split.json");
    higher["requested_formats"][0]["height"] = 1080;
    EXPECT_EQ(failure(higher, StreamQuality::lines(720)),
              "Qualité 720p indisponible : YouTube a renvoyé 1080p. Aucun flux inférieur n’a été lancé ; choisissez "
              "Auto ou une autre qualité.");
    // The same answer passes in automatic mode, which has no height to compare.
    EXPECT_EQ(failure(higher), "(success)");
    // A missing height is treated as 0, so it cannot satisfy an exact request and the message says
    // 0p.
    higher["requested_formats"][0].erase("height");
    EXPECT_EQ(failure(higher, StreamQuality::lines(720)),
              "Qualité 720p indisponible : YouTube a renvoyé 0p. Aucun flux inférieur n’a été lancé ; choisissez "
              "Auto ou une autre qualité.");
    // Equal to 720 in value, yet read as 0 because only whole JSON numbers count as heights.
    higher["requested_formats"][0]["height"] = 720.0;  // not a whole JSON number
    EXPECT_EQ(read(higher)->height, 0u);
}

TEST(ExtractionReader, AnnouncedStart) {
    json upcoming = document("extraction_combined.json");
    upcoming["available_at"] = 1718000040;
    EXPECT_EQ(read(upcoming)->announced_start, 1718000040.0);
    // A value that is not a number means no announced start; the rest of the answer is still read.
    upcoming["available_at"] = "soon";
    EXPECT_FALSE(read(upcoming)->announced_start.has_value());

    json split = document("extraction_split.json");
    // With two formats the later time wins, whichever element holds it: first the audio's 50.5
    // alone, then the video's 60 over it, then the audio's 90 over the video's 60.
    split["requested_formats"][1]["available_at"] = 1718000050.5;
    EXPECT_EQ(read(split)->announced_start, 1718000050.5);
    split["requested_formats"][0]["available_at"] = 1718000060;
    EXPECT_EQ(read(split)->announced_start, 1718000060.0);
    split["requested_formats"][1]["available_at"] = 1718000090;
    EXPECT_EQ(read(split)->announced_start, 1718000090.0);
}

TEST(FormatSummary, KeepsCheckedWordsAndNumbers) {
    // A field that fails its check becomes null, yet its key stays. That happens here to an
    // extension with a semicolon and spaces, a protocol of 97 characters, a negative height and a
    // bit rate given as text. Numbers come out as doubles, so 1280 is written 1280.0.
    const json format = {{"format_id", "247"},      {"vcodec", "vp09.00.40.08"}, {"acodec", "none"},
                         {"ext", "webm;rm -rf"},    {"protocol", std::string(97, 'h')},
                         {"width", 1280},           {"height", -720},         {"fps", 29.97},
                         {"vbr", "812"},            {"tbr", nullptr},         {"asr", 48000}};
    EXPECT_EQ(summarize_format(format).dump(),
              R"({"format_id":"247","vcodec":"vp09.00.40.08","acodec":"none","ext":null,"protocol":null,)"
              R"("width":1280.0,"height":null,"fps":29.97,"vbr":null,"abr":null,"tbr":null,"asr":48000.0,)"
              R"("audio_channels":null})");
    // Something that is not an object gives the same keys in the same order, all null, so a reader
    // of the summary can rely on its shape.
    EXPECT_EQ(summarize_format(json("x")).dump(),
              R"({"format_id":null,"vcodec":null,"acodec":null,"ext":null,"protocol":null,"width":null,)"
              R"("height":null,"fps":null,"vbr":null,"abr":null,"tbr":null,"asr":null,"audio_channels":null})");
    // An empty text is kept and stays distinct from a missing one, which is null.
    EXPECT_EQ(summarize_format(json{{"format_id", ""}})["format_id"], "");
}

TEST(ExtractionArguments, SelectorAndWatchAddress) {
    // An exact height ignores the second argument, while automatic mode uses it as an upper bound.
    // Both offer separate video and audio first and a combined stream as the alternative after the
    // slash.
    EXPECT_EQ(format_selector(StreamQuality::lines(720), 1080), "bv*[height=720]+ba/b[height=720]");
    EXPECT_EQ(format_selector(StreamQuality::automatic(), 1080), "bv*[height<=1080]+ba/b[height<=1080]");
    // "--" ends the options, so the address after it cannot be read as one.
    EXPECT_EQ(extraction_arguments("dQw4w9WgXcQ", StreamQuality::automatic(), 720),
              (std::vector<std::string>{"--ignore-config", "--no-cache-dir", "--no-playlist", "--skip-download",
                                        "--dump-single-json", "--no-warnings", "--socket-timeout", "12", "--retries",
                                        "1", "-f", "bv*[height<=720]+ba/b[height<=720]", "--format-sort",
                                        "vcodec:vp9", "--", "https://www.youtube.com/watch?v=dQw4w9WgXcQ"}));
    EXPECT_EQ(quality_trace_text(StreamQuality::lines(480)), "Height(480)");
    EXPECT_EQ(quality_trace_text(StreamQuality::automatic()), "Auto");
}

}  // namespace
