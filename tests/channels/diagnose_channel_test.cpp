// "--diagnose-channel" of the built program in a test program folder: the stub engine, then Debian's own engine
// with no network.
#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "fixtures/fixtures.h"

namespace {

namespace t = brisquelle::testing;
using json = nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kChannel = "UCabcdefghijklmnopqrstuv";

// Keeps the program folder and a separate data folder alive for a whole test, so several runs
// share both. The folder is built from the real program, with whichever engine the setup asks for.
struct ChannelMode {
    t::TempDir data;
    t::TestProgramFolder folder;

    explicit ChannelMode(t::ProgramFolderSetup setup) : folder(t::built_program(), setup) {}

    t::CommandResult run(std::vector<std::string> words, std::vector<std::string> env = {}) {
        std::vector<std::string> argv{folder.executable().string(), "--diagnose-channel"};
        argv.insert(argv.end(), words.begin(), words.end());
        // Both data roots point into the temporary folder, so a run cannot touch the user's own
        // library. The trace switches are named without a value to keep them off: trace lines go
        // to standard error, which the tests compare exactly.
        env.insert(env.end(), {"APPDATA=" + (data.path() / "roaming").string(),
                               "LOCALAPPDATA=" + (data.path() / "local").string(), "BRISQUELLE_PERF_TRACE",
                               "BRISQUELLE_SEARCH_TRACE", "BRISQUELLE_PLAYER_TRACE", "BRISQUELLE_CADENCE_TRACE"});
        return t::run_command(argv, env, 60s);
    }
};

t::ProgramFolderSetup stub_setup() {
    json handle = {{"channel_id", kChannel}, {"channel", "Nom"}, {"entries", json::array({{{"id", "aaaaaaaaaaa"}}})}};
    // A copy, so the two ids added next go into this listing alone: it ends with three entries and
    // the handle's stays at one.
    json videos = handle;
    for (const char* id : {"bbbbbbbbbbb", "ccccccccccc"}) videos["entries"].push_back({{"id", id}});
    t::ProgramFolderSetup setup;
    setup.stub_engine = true;
    // The "/videos" reply is the one with three entries, so the count in the report shows which
    // listing was used.
    setup.stub_rules = {{.when = "/videos", .stdout_bytes = videos.dump()},
                        {.when = "youtube.com/@nom", .stdout_bytes = handle.dump()}};
    return setup;
}

TEST(DiagnoseChannel, ReportsTheChannelAndItsNewestVideosWithoutWriting) {
    ChannelMode mode(stub_setup());
    // The address is a mobile one with a tab, and the report gives the channel's address by id
    // instead. The word after the address changes nothing.
    const t::CommandResult result = mode.run({"https://m.youtube.com/@nom/videos", "ignored"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "Chaîne : Nom · UCabcdefghijklmnopqrstuv · "
                          "https://www.youtube.com/channel/UCabcdefghijklmnopqrstuv\n"
                          "3 publications récupérées ; aucune donnée enregistrée.\n");
    EXPECT_EQ(result.err, "");
    // Looks where the redirected APPDATA would put the library, so even creating an empty database
    // fails the test.
    EXPECT_FALSE(std::filesystem::exists(mode.data.path() / "roaming" / "Brisquelle" / "library.sqlite"));
}

TEST(DiagnoseChannel, MissingOrRefusedAddress) {
    ChannelMode mode(stub_setup());
    const t::CommandResult missing = mode.run({});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "Adresse de chaîne manquante\n");
    // Plain http is refused by the address check, with the same text that parse_channel_address
    // gives.
    const t::CommandResult refused = mode.run({"http://www.youtube.com/@nom"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err,
              "Adresse de chaîne invalide : utilisez https://www.youtube.com/@nom, /channel/UC…, /c/nom ou "
              "/user/nom.\n");
    // Both runs used the same folder, so this one limit covers the two of them: neither failure
    // may ask the engine for a listing.
    EXPECT_TRUE(mode.folder.stub()->recorded_runs().size() <= 1);  // at most the engine's version probe
}

TEST(DiagnoseChannel, DebianEngineWithoutNetworkFailsInFrench) {
    if (!std::filesystem::exists("/usr/bin/yt-dlp")) GTEST_SKIP() << "no system yt-dlp";
    t::ProgramFolderSetup setup;
    setup.system_engine = true;
    ChannelMode mode(setup);
    const auto begin = std::chrono::steady_clock::now();
    // A proxy on a closed local port: no network, whatever the machine has.
    const t::CommandResult result =
        mode.run({"https://www.youtube.com/@nom"}, {"https_proxy=http://127.0.0.1:9", "http_proxy=http://127.0.0.1:9"});
    // The time limit is well under the 60 seconds after which the run itself would be stopped, so
    // a slow series of retries fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 20s);
    EXPECT_EQ(result.exit_code, 1) << result.out;
    EXPECT_EQ(result.out, "");
    // Must stop the test when empty: find would give npos and size() - 1 would wrap to the same
    // value, so the one-line check below would pass.
    ASSERT_FALSE(result.err.empty());
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;  // one line
    // Either text would mean that the engine rejected its command line, a failure that has nothing
    // to do with the network.
    EXPECT_EQ(result.err.find("no such option"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("Usage"), std::string::npos) << result.err;
}

}  // namespace
