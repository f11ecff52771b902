// "--diagnose-search" of the built program, in a test program folder whose engine is the stub.
#include <gtest/gtest.h>

#include "data_files.h"
#include "fixtures/fixtures.h"

namespace {

namespace t = brisquelle::testing;

// One run of the program with its own data folder and stub engine. The rules decide what the
// engine answers, and by default only the 24-result search for Jazz has an answer.
struct SearchMode {
    t::TempDir data;
    t::TestProgramFolder folder;

    explicit SearchMode(std::vector<t::StubRule> rules = {{.when = "ytsearch24:Jazz",
                                                           .stdout_bytes = youtube_test::data_file("search_24.json")}})
        : folder(t::built_program(), t::ProgramFolderSetup{.stub_engine = true, .stub_rules = std::move(rules)}) {}

    t::CommandResult run(std::vector<std::string> words) {
        std::vector<std::string> argv{folder.executable().string(), "--diagnose-search"};
        argv.insert(argv.end(), words.begin(), words.end());
        // Both application data folders lie in this test's temporary folder, so runs share no
        // stored state with each other or with the user.
        return t::run_command(argv, {"APPDATA=" + (data.path() / "roaming").string(),
                                     "LOCALAPPDATA=" + (data.path() / "local").string(), "BRISQUELLE_PERF_TRACE",
                                     "BRISQUELLE_SEARCH_TRACE", "BRISQUELLE_PLAYER_TRACE", "BRISQUELLE_CADENCE_TRACE"},
                              std::chrono::seconds(60));
    }
};

// Without a word on the command line the mode searches for "Jazz" and asks for 24 results.
TEST(DiagnoseSearch, DefaultQueryReportsTheEntries) {
    SearchMode mode;
    const t::CommandResult result = mode.run({});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "Recherche applicative : 24 vidéos reçues et analysées.\n");
    EXPECT_EQ(result.err, "");
    const auto runs = mode.folder.stub()->recorded_runs();
    // Stops here if the engine never ran, because back() on an empty list is undefined.
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back().back(), "ytsearch24:Jazz");
}

TEST(DiagnoseSearch, TooLongQueryFailsWithTheLengthMessage) {
    SearchMode mode;
    // One character over the limit of 300. The second word changes nothing in the message.
    const t::CommandResult result = mode.run({std::string(301, 'q'), "ignored"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Recherche : Saisissez une recherche de 1 à 300 caractères.\n");
    // The length is checked before the engine is asked. The engine may have run for something
    // else, so only search targets are ruled out.
    for (const auto& run : mode.folder.stub()->recorded_runs()) EXPECT_NE(run.back().substr(0, 8), "ytsearch");
}

TEST(DiagnoseSearch, EngineFailureIsReportedAfterTheLabel) {
    // The engine answers with valid JSON and no entries, so the message is the search reader's
    // own, printed behind the label on the error output.
    SearchMode mode(std::vector<t::StubRule>{{.when = "ytsearch", .stdout_bytes = "{\"entries\": []}"}});
    const t::CommandResult result = mode.run({"Rien"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "Recherche : Aucune vidéo trouvée pour cette recherche.\n");
}

}  // namespace
