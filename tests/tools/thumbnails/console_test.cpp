/*
 * Runs the built program as a child process and checks exit code, exact output, requests received
 * and files left, for the diagnostic and the cleaning option. The fixture serves one JPEG from a
 * local server and points LOCALAPPDATA at a fresh temporary folder, so each test starts without a
 * cache. Runs within one test share that folder, which is how a second run can find what the first
 * one stored.
 */
#include <gtest/gtest.h>

#include "fixtures/fixtures.h"
#include "pictures.h"

namespace {

namespace fs = std::filesystem;
namespace t = brisquelle::testing;

// The built program in a program folder whose curl reaches the fixture site, with its own local data folder.
class ThumbnailConsole : public ::testing::Test {
protected:
    ThumbnailConsole()
        : site_({[] {
              t::SiteCase c;
              c.path = "/vi/aqz-KE-bpKQ/hqdefault.jpg";
              c.host = "i.ytimg.com";
              c.content_type = "image/jpeg";
              c.body = thumbnail_tests::encoded_picture("JPEG", 480, 360);
              return c;
          }()}),
          folder_(t::built_program(), {.site = &site_}) {}

    t::CommandResult run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), folder_.executable().string());
        return t::run_command(arguments, {"LOCALAPPDATA=" + data_.path().string()}, std::chrono::seconds(60));
    }
    // Builds the path without creating it, so tests can check that the program left nothing there.
    fs::path cache() const { return data_ / "Brisquelle" / "thumbnails"; }

    // Must stay ahead of folder_, which is given its address: members are built in this order and
    // destroyed in reverse, so the server outlives the folder.
    t::SiteServer site_;
    t::TestProgramFolder folder_;
    t::TempDir data_;
};

TEST_F(ThumbnailConsole, DiagnoseServesTheSecondRunFromTheCache) {
    const std::string report = "Miniature téléchargée ou relue du cache et décodée : 480×360 pixels. Cache : " +
                               cache().string() + "\n";
    for (int run_number = 0; run_number < 2; ++run_number) {
        const auto result = run({"--diagnose-thumbnail"});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, report);
        EXPECT_EQ(result.err, "");
        // The count is over both runs: the first makes the single request and the second must add
        // none.
        EXPECT_EQ(site_.requests().size(), 1u) << "run " << run_number;
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(cache())) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"aqz-KE-bpKQ.jpg"}) << "no temporary file is left";
}

TEST_F(ThumbnailConsole, DiagnoseRefusesAnInvalidIdBeforeCreatingAnything) {
    const auto result = run({"--diagnose-thumbnail", "aqz-KE-bpK"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Miniature : Identifiant de miniature invalide\n");
    EXPECT_FALSE(fs::exists(data_ / "Brisquelle"));
    EXPECT_TRUE(site_.requests().empty());

    // This id has the required 11 characters, so it passes the id check and fails later, as the
    // site has no picture at its path.
    const auto missing = run({"--diagnose-thumbnail", "unknownVid1"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.err.rfind("Miniature : ", 0), 0u) << missing.err;
    // The first line break must be the last character. Empty text would pass here, since both
    // sides would be npos, but the prefix check above rules it out.
    EXPECT_EQ(missing.err.find('\n'), missing.err.size() - 1) << "one line: " << missing.err;
}

TEST_F(ThumbnailConsole, CleanRemovesOnlyCacheEntriesThatNoLongerDecode) {
    // The cache folder does not exist yet; cleaning it counts as success with nothing removed.
    const auto empty = run({"--clean-thumbnail-cache"});
    EXPECT_EQ(empty.exit_code, 0);
    EXPECT_EQ(empty.out, "Miniatures invalides supprimées : 0\n");

    // Creates the cache folder as well as a directory named like an entry, which cleaning must
    // leave alone.
    fs::create_directories(cache() / "aqz-KE-bpKX.png");
    const std::string png = thumbnail_tests::encoded_picture("PNG", 16, 9);
    t::write_file(cache() / "aqz-KE-bpKQ.jpg", png);  // decodes: its bytes decide, not its name
    // Only the first two names are cache entries, hence the 2 removals below. The others fail on
    // upper case, id length, extension or the temporary name, and stay although they do not decode
    // either.
    for (const char* broken : {"aqz-KE-bpKA.jpg", "aqz-KE-bpKB.webp", "aqz-KE-bpKC.JPG", "short.png", "notes.txt",
                               ".thumbnail-aqz-KE-bpKQ-1-0.part"}) {
        t::write_file(cache() / broken, "broken");
    }
    const auto cleaned = run({"--clean-thumbnail-cache"});
    EXPECT_EQ(cleaned.exit_code, 0);
    EXPECT_EQ(cleaned.out, "Miniatures invalides supprimées : 2\n");
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(cache())) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"aqz-KE-bpKQ.jpg", "aqz-KE-bpKX.png", "aqz-KE-bpKC.JPG", "short.png",
                                           "notes.txt", ".thumbnail-aqz-KE-bpKQ-1-0.part"}));
}

}  // namespace
