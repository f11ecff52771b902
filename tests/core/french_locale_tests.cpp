// Every number the program formats or parses itself, under the French locale in every category, LC_NUMERIC
// included (the window sets that one back to "C" for libmpv; nothing else may need it): the same text as under the
// C locale, byte for byte. The locale is compiled at test time; the machine need not have it.

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/cadence.h"
#include "base/dates.h"
#include "base/text.h"
#include "channels/feed_reader.h"
#include "core/controllers/playback_state.h"
#include "core/rows/labels.h"
#include "diagnostics/fullscreen_self_test.h"
#include "diagnostics/window_comparison.h"
#include "fixtures/fixtures.h"
#include "playback/player.h"
#include "playback/player_commands.h"
#include "tools/engine/engine_operations.h"
#include "tools/engine/engine_version.h"
#include "tools/youtube/counts.h"
#include "tools/youtube/extraction.h"
#include "tools/youtube/json_fields.h"
#include "tools/youtube/search.h"

namespace {

using namespace brisquelle;
namespace t = brisquelle::testing;

// Runs the program's number formatting and parsing twice, once before and once under a French
// locale, and compares both results with the same fixed text. Each table entry pairs a callable
// with its expected string. The helpers drive the longer paths, such as JSON, the Atom feed and
// the QML clock, with input that holds a decimal point, and several return the error message as
// their text so that a failure shows its cause in the comparison. The first pass has to come
// before the locale changes, because it also creates the Qt application object.
std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

std::string command_text(const PlayerCommand& command) {
    auto words = player_command_words(command);
    return words ? joined(*words) : words.error().message;
}

// The player's clock text, from the window's own component.
std::string qml_clock(double seconds) {
    // QCoreApplication keeps referring to argc and argv after its constructor returns, so all
    // three are static and live as long as the application.
    static int argc = 1;
    static char name[] = "french_locale_tests";
    static char* argv[] = {name, nullptr};
    // Created on the first call and kept until the process ends. On Unix its constructor also
    // applies the environment's locale, so it has to run in the pass before ScopedLocale; created
    // later, it would replace the French locale in the middle of the second pass.
    static auto* app = new QCoreApplication(argc, argv);
    (void)app;
    // Declared before the component and the clock object, which depend on it, so that it is
    // destroyed after them.
    QQmlEngine engine;
    // QtQml's types are built into the engine; the installed module would pull in optional modules besides.
    engine.setImportPathList({});
    const auto file = t::source_dir() / "ui/player/controls/ClockTime.qml";
    QQmlComponent component(&engine, QUrl::fromLocalFile(QString::fromStdString(file.string())));
    std::unique_ptr<QObject> clock(component.create());
    if (!clock) return component.errorString().toStdString();
    QString text;
    // The function is looked up by name and argument types. Without a match the call does nothing,
    // text stays empty and the comparison fails.
    QMetaObject::invokeMethod(clock.get(), "format_clock_time", Q_RETURN_ARG(QString, text), Q_ARG(double, seconds));
    return text.toStdString();
}

// The duration and the view count are written as JSON floats, so they take the floating-point
// path. 3725.5 seconds is 3600 + 2 × 60 + 5 with the half second dropped, hence "1:02:05".
std::string search_labels() {
    const auto entries = parse_search_results(R"({"entries": [{"_type": "url", "id": "abcdefghijk", "title": "Titre",
        "channel": "Chaîne", "duration": 3725.5, "view_count": 1234567.0}]})");
    if (!entries || entries->empty()) return entries ? "no entry" : entries.error().message;
    return entries->front().duration + " | " + entries->front().views;
}

std::string extraction_details() {
    // Starts from a complete recorded extraction and overwrites only the fields under test, so the
    // rest stays valid input for read_stream_info.
    auto root = nlohmann::json::parse(t::youtube_data("extraction_combined.json"));
    root["view_count"] = 2500000.0;
    root["upload_date"] = "20240131";
    root["channel_follower_count"] = 12345.0;
    const auto stream = read_stream_info(root, StreamQuality::automatic());
    return stream ? stream->views + " · " + stream->date + " | " + stream->followers : stream.error().message;
}

std::string feed_figures() {
    const std::string channel = "UCabcdefghijklmnopqrstuv";
    // The raw string is a fmt pattern whose single {} takes the channel id; any literal brace
    // added to this XML would have to be doubled.
    const std::string body = fmt::format(
        R"(<?xml version="1.0" encoding="UTF-8"?><feed xmlns="http://www.w3.org/2005/Atom"
        xmlns:yt="http://www.youtube.com/xml/schemas/2015" xmlns:media="http://search.yahoo.com/mrss/">
        <yt:channelId>abcdefghijklmnopqrstuv</yt:channelId><entry><yt:videoId>abcdefghijk</yt:videoId>
        <yt:channelId>{}</yt:channelId><title>Titre</title><published>2024-05-01T10:00:00.5+02:00</published>
        <media:group><media:community><media:statistics views="1234567.0"/></media:community></media:group>
        </entry></feed>)",
        channel);
    const auto items = parse_channel_feed(body, SubscriptionRow{channel, "Nom", ""});
    if (!items || items->empty()) return items ? "no item" : items.error().message;
    // 10:00:00.5 at +02:00 is 08:00:00 UTC, so published comes out as 1714550400 with the half
    // second dropped. The view count is a text attribute, "1234567.0", and must be read with a
    // point as its decimal mark.
    return fmt::format("{} | {}", items->front().published, items->front().entry.views);
}

// The input is small enough to check by hand against the expected JSON: 3 over 1.5 seconds gives
// window_redraws_per_s 2.0, and 1'500'000 over 2, divided by a million, gives swap_mean_ms 0.75.
// Fields of the stats left unset appear as 0.0 or an empty string.
std::string diagnostic_report() {
    PlayerStatsSnapshot stats;
    stats.width = 1920;
    stats.height = 1080;
    stats.container_fps = 29.97;
    stats.avsync = -0.0125;
    return compact_json(video_diag_report("fenetre", 1.5, CadenceFigures{{16.5, 17.25}, {2.5}, 3, 1'500'000, 2},
                                          std::nullopt, stats));
}

// The work is stored as a callable, not as a finished string, so that the numbers are formatted
// again under whichever locale is in force when the test calls it. The label only identifies the
// entry in a failure message.
struct Case {
    const char* what;
    std::function<std::string()> produce;
    std::string expected;
};

const std::vector<Case>& cases() {
    // Built once and shared by both passes. The commas in texts such as "1,2 M de vues" belong to
    // the program's French wording and are expected under the C locale too, while numbers meant
    // for libmpv or JSON keep a point.
    static const std::vector<Case> table = {
        {"libmpv option numbers", [] { return mpv_number_text(12.5) + " " + mpv_number_text(0.1 + 0.2); },
         "12.5 0.30000000000000004"},
        {"libmpv seek", [] { return command_text(Seek{12.5}); }, "seek 12.5 absolute"},
        {"libmpv volume", [] { return command_text(Volume{70.5}); }, "set volume 70.5"},
        {"libmpv speed", [] { return command_text(Speed{1.25}); }, "set speed 1.25"},
        {"libmpv buffer options",
         [] {
             std::string text;
             // Only the options that carry a number of seconds or bytes are compared. For 60
             // seconds the byte limits are 128 and 16 times 1048576. Each entry adds a trailing
             // space, which the expected text includes.
             for (const auto& [name, value] : buffer_profile_options(60)) {
                 if (name.find("secs") != std::string::npos || name.find("bytes") != std::string::npos) {
                     text += name + "=" + value + " ";
                 }
             }
             return text;
         },
         "demuxer-readahead-secs=60 cache-secs=60 demuxer-max-bytes=134217728 demuxer-max-back-bytes=16777216 "},
        {"view counts", [] { return format_view_count(1234567) + " | " + format_view_count(1530); },
         "1,2 M de vues | 1,5 k vues"},
        {"audience and short counts", [] { return format_audience_count(1250) + " | " + format_short_count(2.5e9); },
         "1,2 k spectateurs | 2,5 Md"},
        {"durations", [] { return format_duration_label(3725.5) + " " + format_duration_label(59.9); }, "1:02:05 0:59"},
        {"search results", search_labels, "1:02:05 | 1,2 M de vues"},
        {"extraction details", extraction_details, "2,5 M de vues · 31 janvier 2024 | 12 k abonnés"},
        {"upload date", [] { return format_upload_date("20240131"); }, "31 janvier 2024"},
        {"day date", [] { return format_day_date(1714557600); }, "01/05/2024"},
        {"engine check date (the date program)",
         [] {
             EngineContext context;
             context.state.last_check = 1714557600;
             return build_engine_status(context, EngineSelection{}, "").last_check_text;
         },
         "01/05/2024 10:00 UTC"},
        {"resume labels",
         [] { return resume_label_text(18.4, 20.0, false) + " | " + resume_label_text(20.0, 20.0, true); },
         "Reprendre · 0:18 / 0:20 | Revoir depuis le début"},
        {"player clock", [] { return qml_clock(3725.5) + " " + qml_clock(18.9); }, "1:02:05 0:18"},
        {"feed date and views", feed_figures, "1714550400 | 1,2 M de vues"},
        {"RFC 3339 dates", [] { return std::to_string(*parse_rfc3339_seconds("2024-05-01T10:00:00.999+02:00")); },
         "1714550400"},
        {"stream expiry",
         [] {
             StreamInfo stream;
             // The result counts 100-nanosecond ticks from the year 1601: (1700000000 +
             // 11644473600) × 10000000 = 133444736000000000. An expiry that is not found would
             // print as -1.
             stream.video_url = "https://example.invalid/v?expire=1700000000&x=1";
             return std::to_string(stream_expiry(stream).value_or(-1));
         },
         "133444736000000000"},
        {"JSON", [] { return parse_json_document(R"({"a": 12.5, "b": 1e3, "c": -0.0125})")->dump(); },
         R"({"a":12.5,"b":1000.0,"c":-0.0125})"},
        {"diagnostic report", diagnostic_report,
         R"({"avsync_s":-0.0125,"codec":"","container_fps":29.97,"decoder_drops":0.0,"delayed_frames":0.0,)"
         R"("estimated_fps":0.0,"gap_max_ms":17.25,"gap_p50_ms":17.25,"gap_p95_ms":17.25,"gap_p99_ms":17.25,)"
         R"("hwdec":"","mistimed_frames":0.0,"phase":"fenetre","render_p95_ms":2.5,"seconds":1.5,)"
         R"("source":"1920x1080","swap_mean_ms":0.75,"video_fps":1.3333333333333333,"vo_drops":0.0,)"
         R"("window_redraws_per_s":2.0})"},
        {"clock ticks", [] { return fmt::format("{}", parse_clock_ticks("100\n").value_or(-1)); }, "100"},
        {"engine version",
         [] {
             std::string text;
             // value_or returns a copy, which the loop keeps alive. The parts are numbers, so "03"
             // prints as 3 without its leading zero.
             for (const auto number : parse_engine_version("2023.03.04").value_or(EngineVersion{})) {
                 text += std::to_string(number) + " ";
             }
             return text;
         },
         "2023 3 4 "},
        {"unsigned decimals", [] { return std::to_string(parse_unsigned("18446744073709551615").value_or(0)); },
         "18446744073709551615"},
    };
    return table;
}

TEST(FrenchLocale, NoNumberTheProgramFormatsOrParsesChanges) {
    // This pass checks the expected texts themselves. An entry that passes here and fails in the
    // second loop depends on the locale. EXPECT lets the remaining entries run after a mismatch.
    for (const Case& c : cases()) EXPECT_EQ(c.produce(), c.expected) << c.what << ", C locale";
    // It needs a name: an unnamed temporary would be destroyed at the end of this statement,
    // before the second pass.
    const t::ScopedLocale french("fr_FR.UTF-8");
    // The locale really is French: the C library's own decimal point is a comma.
    ASSERT_EQ(fmt::format("{}", std::localeconv()->decimal_point), ",");
    for (const Case& c : cases()) EXPECT_EQ(c.produce(), c.expected) << c.what << ", fr_FR.UTF-8";
}

}  // namespace
