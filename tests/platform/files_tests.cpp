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
    explicit ScopedEnv(const Values& values) {
        for (auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            value ? setenv(name.c_str(), value, 1) : unsetenv(name.c_str());
        }
    }
    ~ScopedEnv() {
        for (auto& [name, value] : saved_) value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(DataFolders, RoamingFolderRules) {
    {
        ScopedEnv env(ScopedEnv::Values{{"APPDATA", "/data/roaming"}, {"XDG_DATA_HOME", "/xdg"}});
        EXPECT_EQ(brisquelle::roaming_data_dir().value(), fs::path("/data/roaming/Brisquelle"));
    }
    {
        ScopedEnv env(ScopedEnv::Values{{"APPDATA", "relative/roaming"}, {"XDG_DATA_HOME", "/xdg"}});
        EXPECT_EQ(brisquelle::roaming_data_dir().value(), fs::path("/xdg/Brisquelle"));
    }
    {
        ScopedEnv env(ScopedEnv::Values{{"APPDATA", nullptr}, {"XDG_DATA_HOME", nullptr}, {"HOME", "/home/ana"}});
        EXPECT_EQ(brisquelle::roaming_data_dir().value(), fs::path("/home/ana/.local/share/Brisquelle"));
    }
    {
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
    TempDir tmp;
    ScopedEnv env(ScopedEnv::Values{{"LOCALAPPDATA", nullptr}, {"XDG_CACHE_HOME", nullptr}, {"HOME", nullptr},
                   {"TMPDIR", tmp.path().c_str()}});
    const fs::path folder = brisquelle::local_data_dir();
    EXPECT_EQ(folder.filename(), "Brisquelle");
    EXPECT_EQ(folder.parent_path().parent_path(), tmp.path());
    struct stat info{};
    ASSERT_EQ(::stat(folder.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A folder of that name that others may write into is not used.
    const fs::path shared = folder.parent_path();
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    const fs::path other = brisquelle::local_data_dir();
    EXPECT_NE(other.parent_path(), shared);
    EXPECT_EQ(other.parent_path().parent_path(), tmp.path());
}

TEST(ProgramFolder, IsTheFolderOfTheRunningExecutable) {
    const auto folder = brisquelle::program_folder();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(fs::exists(*folder / "platform_tests"));
}

}  // namespace
