/*
 * Exercises the file and folder helpers on real files, links and a fifo in temporary folders, then
 * checks how the per-user data folders and the program's own folder are found. Most helpers return
 * a result that tests true on success and otherwise carries an error code and message, so each
 * test checks the result before reading either side. The folder tests steer the lookup through
 * environment variables, which the whole process shares; a scoped helper sets them for one block
 * and restores them at its end.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include "fixtures/fixtures.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace {

namespace fs = std::filesystem;
using brisquelle::testing::read_file;
using brisquelle::testing::TempDir;
using brisquelle::testing::write_file;

TEST(DurableReplace, ReplacesAnExistingTargetAndReportsAMissingSource) {
    TempDir dir;
    write_file(dir / "new.part", "new");
    write_file(dir / "state.json", "old");
    ASSERT_TRUE(brisquelle::replace_file_durably(dir / "new.part", dir / "state.json"));
    EXPECT_EQ(read_file(dir / "state.json"), "new");
    EXPECT_FALSE(fs::exists(dir / "new.part"));

    // The target already holds "new" here, so the last check shows that a failed replacement
    // leaves it as it was.
    const auto missing = brisquelle::replace_file_durably(dir / "absent", dir / "state.json");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_EQ(missing.error().message, "No such file or directory");
    EXPECT_EQ(read_file(dir / "state.json"), "new");
}

// Sets or unsets environment variables for one test and puts them back afterwards.
class ScopedEnv {
public:
    using Values = std::vector<std::pair<std::string, const char*>>;
    // A null value unsets the variable, while "" sets it to an empty string; the folder tests use
    // both.
    explicit ScopedEnv(const Values& values) {
        for (auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            // The old value is copied into a string because a later setenv or unsetenv may
            // overwrite what getenv's pointer refers to.
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            value ? setenv(name.c_str(), value, 1) : unsetenv(name.c_str());
        }
    }
    // Values go back in list order, so a name may appear only once in a list: with a duplicate,
    // the second entry would have saved the first override, and that would be restored last.
    ~ScopedEnv() {
        for (auto& [name, value] : saved_) value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }

private:
    // An empty optional means the variable was unset, which differs from one set to "".
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(CappedRead, RegularFilesOnlyUpToTheLimit) {
    TempDir dir;
    write_file(dir / "file", "0123456789");
    fs::create_symlink(dir / "file", dir / "link");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // read without a writer: would block for ever
    using brisquelle::FileLinks;
    struct Case {
        const char* name;
        std::uint64_t limit;
        FileLinks links;
        std::string outcome;
    };
    // The limit cuts without an error: 4 bytes of "0123456789" give "0123", and 0 gives an empty
    // success. The same link is read or refused with ELOOP depending only on the links argument.
    const std::vector<Case> cases = {
        {"file", 100, FileLinks::Refuse, "0123456789"},
        {"file", 4, FileLinks::Refuse, "0123"},
        {"file", 0, FileLinks::Follow, ""},
        {"link", 100, FileLinks::Follow, "0123456789"},
        {"link", 100, FileLinks::Refuse, "error " + std::to_string(ELOOP)},
        {"fifo", 100, FileLinks::Follow, "error " + std::to_string(EINVAL) + " Ce n’est pas un fichier ordinaire"},
        {".", 100, FileLinks::Follow, "error " + std::to_string(EINVAL) + " Ce n’est pas un fichier ordinaire"},
        {"missing", 100, FileLinks::Follow, "error " + std::to_string(ENOENT)},
    };
    for (const auto& c : cases) {
        const auto read = brisquelle::read_file_prefix(dir / c.name, c.limit, c.links);
        // Success and failure are folded into one string, so a row compares either the bytes read
        // or "error " and the code. The message is added for EINVAL only; the other rows don't
        // depend on its wording.
        std::string outcome = read ? *read : "error " + std::to_string(read.error().code);
        if (!read && read.error().code == EINVAL) outcome += " " + read.error().message;
        EXPECT_EQ(outcome, c.outcome) << c.name;
    }
}

TEST(WholeFileWrite, NewOrReplacedNeverThroughALink) {
    using brisquelle::FileCreation;
    using brisquelle::write_whole_file;
    TempDir dir;
    ASSERT_TRUE(write_whole_file(dir / "a", "premier", FileCreation::New));
    EXPECT_EQ(read_file(dir / "a"), "premier");
    const auto again = write_whole_file(dir / "a", "x", FileCreation::New);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, EEXIST);
    ASSERT_TRUE(write_whole_file(dir / "a", "2e", FileCreation::Replace));
    EXPECT_EQ(read_file(dir / "a"), "2e");

    write_file(dir / "target", "intact");
    fs::create_symlink(dir / "target", dir / "link");
    // Both modes must fail on a link, even though Replace accepts an existing regular file.
    for (const auto creation : {FileCreation::New, FileCreation::Replace}) {
        EXPECT_FALSE(write_whole_file(dir / "link", "x", creation));
    }
    EXPECT_EQ(read_file(dir / "target"), "intact");
}

TEST(DataFolders, RoamingFolderRules) {
    {
        ScopedEnv env(ScopedEnv::Values{{"APPDATA", "/data/roaming"}, {"XDG_DATA_HOME", "/xdg"}});
        EXPECT_EQ(brisquelle::roaming_data_dir().value(), fs::path("/data/roaming/Brisquelle"));
    }
    {
        // A relative APPDATA is passed over, not joined to the current folder, and the next
        // variable decides.
        ScopedEnv env(ScopedEnv::Values{{"APPDATA", "relative/roaming"}, {"XDG_DATA_HOME", "/xdg"}});
        EXPECT_EQ(brisquelle::roaming_data_dir().value(), fs::path("/xdg/Brisquelle"));
    }
    {
        ScopedEnv env(ScopedEnv::Values{{"APPDATA", nullptr}, {"XDG_DATA_HOME", nullptr}, {"HOME", "/home/ana"}});
        EXPECT_EQ(brisquelle::roaming_data_dir().value(), fs::path("/home/ana/.local/share/Brisquelle"));
    }
    {
        // Each source is present but unusable: two relative paths and an empty string. The lookup
        // then reports an error instead of returning a relative folder.
        ScopedEnv env(ScopedEnv::Values{{"APPDATA", "roaming"}, {"XDG_DATA_HOME", ""}, {"HOME", "home"}});
        const auto folder = brisquelle::roaming_data_dir();
        ASSERT_FALSE(folder);
        EXPECT_EQ(folder.error().message, "Dossier AppData introuvable");
    }
}

TEST(DataFolders, LocalFolderFallsBackToAPrivateTemporaryFolder) {
    {
        ScopedEnv env(ScopedEnv::Values{{"LOCALAPPDATA", "/data/local"}});
        EXPECT_EQ(brisquelle::local_data_dir(), fs::path("/data/local/Brisquelle"));
    }
    {
        ScopedEnv env(ScopedEnv::Values{{"LOCALAPPDATA", nullptr}, {"XDG_CACHE_HOME", "/cache"}});
        EXPECT_EQ(brisquelle::local_data_dir(), fs::path("/cache/Brisquelle"));
    }
    // Declared before env, so the variables are restored before this folder object is destroyed.
    TempDir tmp;
    ScopedEnv env(ScopedEnv::Values{{"LOCALAPPDATA", nullptr}, {"XDG_CACHE_HOME", nullptr}, {"HOME", nullptr},
                   {"TMPDIR", tmp.path().c_str()}});
    const fs::path folder = brisquelle::local_data_dir();
    EXPECT_EQ(folder.filename(), "Brisquelle");
    // The expected layout is the temporary folder, then a private folder, then "Brisquelle", hence
    // two parent steps.
    EXPECT_EQ(folder.parent_path().parent_path(), tmp.path());
    struct stat info{};
    ASSERT_EQ(::stat(folder.parent_path().c_str(), &info), 0);
    // The mask drops the file type bits from st_mode, leaving the permissions: owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A folder of that name that others may write into is not used.
    const fs::path shared = folder.parent_path();
    // chmod sets the mode exactly, whereas a mode given at creation would be narrowed by the
    // umask.
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    const fs::path other = brisquelle::local_data_dir();
    EXPECT_NE(other.parent_path(), shared);
    EXPECT_EQ(other.parent_path().parent_path(), tmp.path());
}

TEST(ProgramFolder, IsTheFolderOfTheRunningExecutable) {
    const auto folder = brisquelle::program_folder();
    ASSERT_TRUE(folder);
    // Looks for the test binary by name, so it holds only while the executable is called
    // platform_tests.
    EXPECT_TRUE(fs::exists(*folder / "platform_tests"));
}

}  // namespace
