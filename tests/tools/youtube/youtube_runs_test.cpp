// Search, extraction and the readiness probe against real child processes: the stub yt-dlp behind the engine
// store of a test program folder, and real curl over TLS to the loopback site server.
#include <gtest/gtest.h>

#include "data_files.h"
#include "fixtures/fixtures.h"
#include "tools/youtube/extraction.h"
#include "tools/youtube/search.h"
#include "tools/youtube/stream_resolve.h"

namespace {

using namespace brisquelle;
namespace t = brisquelle::testing;

// The engine's own wording for a height the video lacks. The stub prints it on stderr, and
// `extract_stream` must turn it into the French message about quality.
constexpr const char* kRequestedFormatError =
    "ERROR: [youtube] dQw4w9WgXcQ: Requested format is not available. Use --list-formats for a list of available "
    "formats";

// A program folder whose provided engine is the stub, with private data folders.
class EngineFolder : public ::testing::Test {
protected:
    // The tests return at once when this yields false, so their checks run only where the program
    // folder is set up. Rules have to be complete before the call, because they are moved into the
    // setup.
    bool enter(std::vector<t::StubRule> rules) {
        t::ProgramFolderSetup setup;
        setup.stub_engine = true;
        setup.stub_rules = std::move(rules);
        return t::run_in_program_folder(
            setup, {"APPDATA=" + (data_ / "roaming").string(), "LOCALAPPDATA=" + (data_ / "local").string()});
    }
    t::TempDir data_;
    // Stays false, so no failure in these tests can come from a cancel.
    const CancelFlag never_{false};
};

TEST_F(EngineFolder, SearchTrimsTheQueryAndRunsTheRecordedArguments) {
    if (!enter({{.when = "ytsearch24:-v Jazz", .stdout_bytes = youtube_test::data_file("search_24.json")}})) return;
    // The trim must cover the ideographic space U+3000 as well as ASCII blanks, or the stub's rule
    // would not match. The leading `-v` stays part of the query: behind the `ytsearch24:` prefix
    // it cannot be taken for an option.
    const auto entries = search_videos(" \t-v Jazz\u3000\n", 24, &never_);
    ASSERT_TRUE(entries.ok()) << entries.error().message;
    EXPECT_EQ(entries->size(), 24u);
    const auto runs = t::stub_runs_in_child();
    ASSERT_FALSE(runs.empty());
    // Only the last recorded run is compared, so earlier runs of the stub do not disturb the
    // check.
    EXPECT_EQ(runs.back(), search_arguments("-v Jazz", 24));
}

TEST_F(EngineFolder, QueryOutsideTheLengthStartsNoProcess) {
    std::string accented;
    // 300 characters but 600 bytes in UTF-8, so a limit counted in bytes would wrongly refuse this
    // query.
    for (int i = 0; i < 300; ++i) accented += "é";
    if (!enter({{.when = "ytsearch24:" + accented, .stdout_bytes = "{\"entries\": []}"}})) return;
    // The accepted query sits exactly on the limit and the next one is a single character over it.
    // The third is only blanks, including a no-break space, and trims to nothing like the empty
    // one.
    const std::pair<std::string, bool> cases[] = {
        {accented, true}, {accented + "e", false}, {"  \u00a0\t ", false}, {"", false}};
    for (const auto& [query, accepted] : cases) {
        const auto entries = search_videos(query, 24, &never_);
        if (accepted) {
            // The stub answers with an empty list, so this message shows that the query passed the
            // length check and reached the engine.
            EXPECT_EQ(entries.error().message, "Aucune vidéo trouvée pour cette recherche.");
        } else {
            EXPECT_EQ(entries.error().message, "Saisissez une recherche de 1 à 300 caractères.");
        }
    }
    const auto runs = t::stub_runs_in_child();
    ASSERT_FALSE(runs.empty());
    for (const auto& run : runs) EXPECT_NE(run.back(), "ytsearch24:" + accented + "e");
    // The accepted query came first, so finding it still last shows that the three refused ones
    // started nothing after it.
    EXPECT_EQ(runs.back(), search_arguments(accented, 24));
}

TEST_F(EngineFolder, ExtractionArgumentsAndAnswer) {
    if (!enter({{.when = "watch?v=dQw4w9WgXcQ", .stdout_bytes = youtube_test::data_file("extraction_split.json")}}))
        return;
    // Quality and ceiling differ on purpose: the explicit 720 must decide both the format argument
    // and the height, and 1080 must not appear in the arguments.
    const auto info = extract_stream("dQw4w9WgXcQ", StreamQuality::lines(720), 1080, &never_);
    ASSERT_TRUE(info.ok()) << info.error().message;
    EXPECT_EQ(info->height, 720u);
    ASSERT_TRUE(info->audio_url.has_value());
    const auto runs = t::stub_runs_in_child();
    ASSERT_FALSE(runs.empty());
    // The format asks for video of exactly that height plus the best audio, or else one stream of
    // that height holding both. The `--` ends the options before the URL.
    EXPECT_EQ(runs.back(),
              (std::vector<std::string>{"--ignore-config", "--no-cache-dir", "--no-playlist", "--skip-download",
                                        "--dump-single-json", "--no-warnings", "--socket-timeout", "12", "--retries",
                                        "1", "-f", "bv*[height=720]+ba/b[height=720]", "--format-sort",
                                        "vcodec:vp9", "--", "https://www.youtube.com/watch?v=dQw4w9WgXcQ"}));

    // The first identifier has 10 characters instead of 11. The second has 11 but contains `=` and
    // `;`, so length alone would let it through. An unchanged count of runs shows that both are
    // refused before a process starts.
    const std::size_t before = t::stub_runs_in_child().size();
    EXPECT_EQ(extract_stream("dQw4w9WgXc", StreamQuality::automatic(), 720, &never_).error().message,
              "Identifiant vidéo invalide");
    EXPECT_EQ(extract_stream("--exec=x;y_", StreamQuality::automatic(), 720, &never_).error().message,
              "Identifiant vidéo invalide");
    EXPECT_EQ(t::stub_runs_in_child().size(), before);
}

TEST_F(EngineFolder, MissingHeightAndNonJsonAnswers) {
    // A rule matches on part of an argument: `height=1080` is found inside the format, the other
    // inside the URL. The first call therefore gets the failing exit and the second gets output
    // that is not JSON.
    if (!enter({{.when = "height=1080", .stderr_text = kRequestedFormatError, .exit_code = 1},
                {.when = "watch?v=aaaaaaaaaaa", .stdout_bytes = "<html>not json</html>"}}))
        return;
    EXPECT_EQ(extract_stream("dQw4w9WgXcQ", StreamQuality::lines(1080), 1080, &never_).error().message,
              "Cette qualité est indisponible. Essayez Auto ou une résolution inférieure.");
    EXPECT_EQ(extract_stream("aaaaaaaaaaa", StreamQuality::automatic(), 720, &never_).error().message,
              "Métadonnées de lecture invalides");
}

// Real curl through the program folder's wrapper to the loopback server; *.googlevideo.com has a certificate.
TEST(ReadinessProbe, StatusDecidesReadiness) {
    // 206 is the answer to a range request and 200 that of a server that ignores the range; both
    // count as ready. The slow page waits 3.6 s, beyond the probe's `--max-time` of 3 s. No page
    // is listed for `missing`.
    t::SiteServer site({
        {.path = "/videoplayback?itag=247", .status = 206, .body = "x", .headers = {{"Content-Range", "bytes 0-0/9"}}},
        {.path = "/videoplayback?itag=251", .status = 200, .body = "whole body"},
        {.path = "/videoplayback?itag=forbidden", .status = 403, .body = "no"},
        {.path = "/videoplayback?itag=plain", .status = 302, .location = "http://rr3.googlevideo.com/v"},
        {.path = "/videoplayback?itag=slow", .status = 200, .body = "late", .delay_ms = 3600},
    });
    t::ProgramFolderSetup setup;
    // The setup keeps a pointer to `site`, which is therefore declared before it and lives until
    // the test ends.
    setup.site = &site;
    if (!t::run_in_program_folder(setup)) return;

    const std::string host = "https://rr3---sn-25ge7nsk.googlevideo.com/videoplayback?itag=";
    const std::vector<std::string> headers{"User-Agent: probe-test", "Origin: https://www.youtube.com"};
    const std::pair<const char*, bool> cases[] = {
        {"247", true}, {"251", true}, {"forbidden", false}, {"plain", false}, {"missing", false}, {"slow", false}};
    for (const auto& [itag, ready] : cases) {
        // A null flag is accepted and means a probe that cannot be cancelled. The slow case makes
        // this loop take about three real seconds.
        EXPECT_EQ(probe_stream_ready(host + itag, headers, nullptr), ready) << itag;
    }
    const auto requests = t::site_requests_in_child();
    ASSERT_FALSE(requests.empty());
    // The first request belongs to the first case, `247`. It shows that curl turned `--range 0-0`
    // into the header and sent the caller's User-Agent in place of its own.
    EXPECT_EQ(requests.front().headers.at("range"), "bytes=0-0");
    EXPECT_EQ(requests.front().headers.at("user-agent"), "probe-test");
    EXPECT_EQ(requests.front().host, "rr3---sn-25ge7nsk.googlevideo.com");
    for (const auto& request : requests) EXPECT_NE(request.path, "/v");  // the http redirect was never followed
}

}  // namespace
