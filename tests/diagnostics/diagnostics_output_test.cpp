/*
 * Tests the guarded folder: opening creates the missing parents and a new leaf, has findmnt
 * confirm the volume, and returns a handle that writes new files only. The fixture puts a scripted
 * findmnt first on PATH that always gives the same answer, so a test provokes a refusal by
 * expecting another identifier. After a refusal the tests compare the tree with what stood before
 * the call.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/diagnostics_output.h"
#include "fixtures/fixtures.h"

namespace {

namespace fs = std::filesystem;
namespace t = brisquelle::testing;
using namespace brisquelle;

// Shared by the script's answer and the default output(); only their equality matters.
const std::string kId = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";

// A findmnt stand-in first on PATH that answers "ext4 <kId>" and records the folder it was asked about.
class GuardedFolderTest : public ::testing::Test {
protected:
    GuardedFolderTest() {
        // The script saves its third argument, which is where the folder is passed. The doubled
        // backslash leaves \n in the script for printf to expand.
        t::write_file(bin_ / "findmnt", "#!/bin/sh\necho \"$3\" > '" + (bin_ / "asked").string() +
                                            "'\nprintf 'ext4 " + kId + "\\n'\n");
        fs::permissions(bin_ / "findmnt", fs::perms::owner_all);
        saved_path_ = std::getenv("PATH");
        // The old PATH is kept after the new entry so other commands are still found. It was
        // copied into a string first, since setenv may invalidate the pointer that getenv
        // returned.
        setenv("PATH", (bin_.path().string() + ":" + saved_path_).c_str(), 1);
        fs::create_directories(root_ / ".build");  // an existing parent stays whatever happens
    }
    // The environment belongs to the whole process, so later tests would otherwise search a folder
    // that has been deleted.
    ~GuardedFolderTest() override { setenv("PATH", saved_path_.c_str(), 1); }

    DiagnosticsOutput output(const std::string& id = kId) const { return {root_.path(), "ext4", id}; }

    t::TempDir bin_, root_;
    std::string saved_path_;
};

TEST_F(GuardedFolderTest, ChecksTheFolderItWritesToAndWritesOnlyNewFiles) {
    auto folder = open_guarded_folder(output(), {".build", "diagnostics", "frame-comparison"}, "123");
    ASSERT_TRUE(folder) << folder.error().message;
    const fs::path expected = root_ / ".build" / "diagnostics" / "frame-comparison" / "123";
    EXPECT_EQ(folder->path(), expected);
    EXPECT_EQ(t::read_file(bin_ / "asked"), expected.string() + "\n") << "findmnt was asked about the leaf";

    ASSERT_TRUE(folder->write_new_file("comparison.json", "{}"));
    EXPECT_EQ(t::read_file(expected / "comparison.json"), "{}");
    // A second write under the same name fails instead of replacing the first, even through the
    // same handle.
    auto again = folder->write_new_file("comparison.json", "[]");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, "File exists");
    t::TempDir elsewhere;
    // The link's target does not exist, so a check that follows links would take the name for
    // free, and a plain create would then make the file elsewhere.
    fs::create_symlink(elsewhere / "planted", expected / "difference.png");
    EXPECT_FALSE(folder->write_new_file("difference.png", "png"));
    EXPECT_FALSE(fs::exists(elsewhere / "planted")) << "a planted link is not followed";

    // Parents may exist already, but the leaf must be new, so two runs can never share a folder.
    auto same_leaf = open_guarded_folder(output(), {".build", "diagnostics", "frame-comparison"}, "123");
    ASSERT_FALSE(same_leaf);
    EXPECT_EQ(same_leaf.error().message, "File exists");
}

TEST_F(GuardedFolderTest, ARefusalRemovesOnlyTheFoldersItMade) {
    auto refused = open_guarded_folder(output("00000000-0000-0000-0000-000000000000"),
                                       {".build", "diagnostics", "frame-comparison"}, "123");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Sortie refusée hors ext4 externe");
    // The fixture made .build before the call, so it has to survive; being empty shows that
    // diagnostics and all below it were removed.
    EXPECT_TRUE(fs::is_directory(root_ / ".build"));
    EXPECT_TRUE(fs::is_empty(root_ / ".build"));

    // With nothing configured the call is refused with the same text as a wrong volume.
    auto no_root = open_guarded_folder(DiagnosticsOutput{}, {".build"}, "1");
    ASSERT_FALSE(no_root);
    EXPECT_EQ(no_root.error().message, "Sortie refusée hors ext4 externe");

    // A link deeper down is refused as well, and what the call made before it is removed.
    fs::create_directories(root_ / ".build" / "diagnostics");
    t::TempDir elsewhere;
    fs::create_directory_symlink(elsewhere.path(), root_ / ".build" / "diagnostics" / "frame-comparison");
    auto linked = open_guarded_folder(output(), {".build", "diagnostics", "frame-comparison"}, "123");
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().message, "Sortie refusée hors ext4 externe");
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

}  // namespace
