// The built program's engine modes in a test program folder, with its own data folder and the built-in key.

#include <gtest/gtest.h>

#include "engine_support.h"
#include "tools/engine/engine_state.h"

namespace brisquelle {
namespace {

using namespace engine_testing;
using namespace std::chrono_literals;

// Runs the built program as a child process with APPDATA set to a temporary folder, so its state
// lands where the test can prepare and inspect it. Each test then compares the exit code and the
// exact output, and looks at the requests the local site recorded and at state.json. The first two
// tests expect no request at all; the last one serves a complete release and expects it to be
// refused.
TEST(EngineModes, DiagnoseEngineReportsTheProvidedEngineWithoutNetwork) {
    // The site has nothing to serve; it is there to record any request the program might make.
    testing::SiteServer site({});
    testing::ProgramFolderSetup setup;
    setup.site = &site;
    setup.stub_engine = true;
    testing::TestProgramFolder folder(testing::built_program(), setup);
    testing::TempDir appdata;
    const auto run = testing::run_command({folder.executable().string(), "--diagnose-engine"},
                                          {"APPDATA=" + appdata.path().string()}, 60s);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const fs::path root = appdata / "Brisquelle" / "engines" / "yt-dlp";
    // The engine comes from the program folder, while the temporary folder lies under the data
    // folder. The whole text is compared, so any change of wording or order in the program shows
    // here.
    EXPECT_EQ(run.out, "Version : 2025.01.15\nSource : moteur fourni\nExécutable : " +
                           (folder.path() / "yt-dlp").string() + "\nTemporaire : " + (root / "tmp").string() +
                           "\nAucune vérification réseau effectuée.\n");
    EXPECT_TRUE(site.requests().empty());
    // Diagnosis only reads: with no state file it works from the default state and does not write
    // one.
    EXPECT_FALSE(fs::exists(root / "state.json"));
}

TEST(EngineModes, ACorruptStateFailsEveryModeThatNeedsTheEngineAndStaysAsItIs) {
    testing::SiteServer site({});
    testing::ProgramFolderSetup setup;
    setup.site = &site;
    setup.stub_engine = true;
    testing::TestProgramFolder folder(testing::built_program(), setup);
    testing::TempDir appdata;
    const fs::path state = appdata / "Brisquelle" / "engines" / "yt-dlp" / "state.json";
    // The program has not run yet in this data folder, so the test creates the parents itself.
    fs::create_directories(state.parent_path());
    // The repeated "rollback" key is what makes this otherwise well-formed JSON corrupt.
    const std::string corrupt = R"({"active":null,"rollback":false,"rollback":true})";
    testing::write_file(state, corrupt);
    const std::string text = "État des mises à jour corrompu. Conservez state.json pour diagnostic.";
    const std::pair<const char*, std::string> cases[] = {
        {"--diagnose-engine", text},
        {"--check-engine-update", text},
        {"--diagnose-search", "Recherche : " + text},  // a yt-dlp run
    };
    // All runs share one state file, so a mode that rewrote it would change what the next one
    // meets. The error goes to standard error as a single line, and standard output stays empty.
    for (const auto& [mode, line] : cases) {
        const auto run = testing::run_command({folder.executable().string(), mode},
                                              {"APPDATA=" + appdata.path().string()}, 60s);
        EXPECT_EQ(run.exit_code, 1) << mode;
        EXPECT_EQ(run.out, "") << mode;
        EXPECT_EQ(run.err, line + "\n") << mode;
    }
    EXPECT_EQ(testing::read_file(state), corrupt);
    // Even the update check stops before its first request when the state cannot be read.
    EXPECT_TRUE(site.requests().empty());
}

TEST(EngineModes, TheBuiltInKeyRefusesAReleaseSignedByAnotherKey) {
    // This key is generated for the test and differs from the one built into the program, so the
    // release is properly signed but by the wrong signer.
    testing::GpgKey key;
    const SignedRelease release = make_release(key, "2025.06.30");
    testing::SiteServer site(release_cases(release, release.engine));
    testing::ProgramFolderSetup setup;
    setup.site = &site;
    setup.stub_engine = true;
    testing::TestProgramFolder folder(testing::built_program(), setup);
    testing::TempDir appdata;
    const auto run = testing::run_command({folder.executable().string(), "--check-engine-update"},
                                          {"APPDATA=" + appdata.path().string()}, 120s);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Signature yt-dlp invalide ou vérificateur GPG indisponible. Mise à jour refusée.\n");
    // A missing file would also read as a state without an active engine. The recorded check time
    // proves that the file was written, and that a refused update still counts as a check.
    const auto state = read_engine_state(appdata / "Brisquelle" / "engines" / "yt-dlp");
    ASSERT_TRUE(state.ok());
    EXPECT_TRUE(state->last_check.has_value());
    EXPECT_FALSE(state->active.has_value());
    // The message also covers an unavailable verifier, and a refusal could come early. Finding the
    // signature among the requests shows that the program got as far as downloading it.
    bool fetched_signature = false;
    for (const auto& request : site.requests()) fetched_signature |= request.path.ends_with("/SHA2-256SUMS.sig");
    EXPECT_TRUE(fetched_signature);
}

}  // namespace
}  // namespace brisquelle
