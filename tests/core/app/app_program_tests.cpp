// The built program's graphical start: the library it creates and the head of its first trace line.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/fixtures.h"

namespace {

namespace t = brisquelle::testing;
using namespace std::chrono_literals;

// The built program on the display `x` with its data folders in `data`, the trace on; the harness ends it after a
// few seconds, as it runs until its window is closed.
t::CommandResult run_program(const t::Xvfb& x, const t::TempDir& data) {
    std::filesystem::create_directories(data / "runtime");
    std::filesystem::permissions(data / "runtime", std::filesystem::perms::owner_all);
    return t::run_command({t::built_program().string()},
                          {"DISPLAY=" + x.display(), "APPDATA=" + (data / "roaming").string(),
                           "LOCALAPPDATA=" + (data / "local").string(),
                           "XDG_RUNTIME_DIR=" + (data / "runtime").string(), "BRISQUELLE_PERF_TRACE=1",
                           "QT_QPA_PLATFORM", "BRISQUELLE_VIDEO_OUTPUT"},
                          6s);
}

TEST(AppProgram, StartCreatesTheLibraryAndTracesFromTheMainThread) {
    t::Xvfb x;
    t::TempDir data;
    const auto run = run_program(x, data);
    EXPECT_TRUE(run.timed_out) << run.err;
    const std::string first = run.err.substr(0, run.err.find('\n'));
    EXPECT_NE(first.find(" +0ms pid="), std::string::npos) << first;
    EXPECT_NE(first.find(" ThreadId(1) main] "), std::string::npos) << first;
    EXPECT_TRUE(std::filesystem::exists(data / "roaming" / "Brisquelle" / "library.sqlite"));
}

// A value of another type than the program stores is left out, counted in the trace, and the program runs on; a
// file that is not a library ends the start with the file's name and what to do, and is left as it was.
TEST(AppProgram, ADamagedLibraryIsReadAroundOrNamedWithWhatToDo) {
    t::Xvfb x;
    {
        t::TempDir data;
        const std::filesystem::path library = data / "roaming" / "Brisquelle" / "library.sqlite";
        std::filesystem::create_directories(library.parent_path());
        t::run_command({"sqlite3", library.string(),
                        "CREATE TABLE videos(id TEXT PRIMARY KEY, title TEXT NOT NULL, channel TEXT NOT NULL, "
                        "thumbnail TEXT NOT NULL);"
                        "CREATE TABLE history(id TEXT PRIMARY KEY, viewed INTEGER NOT NULL DEFAULT (unixepoch()));"
                        "CREATE TABLE playback_progress(video_id TEXT PRIMARY KEY, position REAL NOT NULL, "
                        "duration REAL NOT NULL, completed INTEGER NOT NULL DEFAULT 0, updated INTEGER NOT NULL);"
                        "INSERT INTO videos VALUES('aaaaaaaaaaa','t','c','');"
                        "INSERT INTO history(id) VALUES('aaaaaaaaaaa');"
                        "INSERT INTO playback_progress VALUES('aaaaaaaaaaa','x',100,0,1)"});
        const auto run = run_program(x, data);
        EXPECT_TRUE(run.timed_out) << run.err;
        EXPECT_NE(run.err.find("library.rows.unreadable count=1 first=Valeur inattendue dans la bibliothèque : "
                               "playback_progress.position de type texte"),
                  std::string::npos)
            << run.err;
    }
    {
        t::TempDir data;
        const std::filesystem::path library = data / "roaming" / "Brisquelle" / "library.sqlite";
        std::filesystem::create_directories(library.parent_path());
        t::write_file(library, std::string(4096, 'x'));
        // Said on standard error, then in a box that waits for the user until the harness ends the program.
        const auto run = run_program(x, data);
        EXPECT_NE(run.err.find("Brisquelle : La bibliothèque " + library.string() +
                               " ne peut pas être ouverte : fichier endommagé ou d’un autre format. Elle n’a pas été "
                               "modifiée : déplacez-la ou renommez-la, puis relancez Brisquelle pour en commencer "
                               "une nouvelle.\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(t::read_file(library), std::string(4096, 'x'));
    }
}

}  // namespace
