// The history's thumbnails in the built program, in its real window on the OpenGL and the software paths: 120
// rows whose thumbnails are distinct real pictures already in the disk cache, scrolled with the wheel to the end
// of the list and back to its top. The program holds the decoded pictures of the rows around the screen and the
// most recent others within its budget, and a row that comes back takes its picture again from the disk cache,
// decoded by a thumbnail worker; read from the program's own trace and from the window.

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/thumbnail_book.h"
#include "fixtures/fixtures.h"
#include "fixtures/gui/history_walk.h"

namespace {

namespace t = brisquelle::testing;
using namespace std::chrono_literals;

constexpr int kRows = 120;

struct Held {
    std::size_t pictures = 0;
    long long bytes = 0;
    int band_rows = 0;
};

// What the "thumbnail.held" lines of `log` tell, in order.
std::vector<Held> held_lines(const std::string& log) {
    static const std::regex held("\\] thumbnail\\.held pictures=([0-9]+) bytes=([0-9]+) band-rows=([0-9]+)");
    std::vector<Held> lines;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), held); it != std::sregex_iterator(); ++it)
        lines.push_back({std::stoul((*it)[1].str()), std::stoll((*it)[2].str()), std::stoi((*it)[3].str())});
    return lines;
}

// The lines of `log` that hold `key`.
std::vector<std::string> lines_with(const std::string& log, const std::string& key) {
    std::istringstream lines(log);
    std::vector<std::string> found;
    for (std::string line; std::getline(lines, line);)
        if (line.find(key) != std::string::npos) found.push_back(line);
    return found;
}

class HistoryPictures : public ::testing::TestWithParam<bool> {};

TEST_P(HistoryPictures, HoldsTheRowsAroundTheScreenAndTakesBackARowThatScrollsIn) {
    t::TempDir folder;
    const auto photos = t::make_photos(folder.path(), kRows);
    t::HistoryWalk walk(photos, kRows, GetParam());
    ASSERT_EQ(walk.error(), "");
    ASSERT_TRUE(walk.open_page("Historique"));
    ASSERT_TRUE(walk.settle(1s, 60s));
    const std::string top_id = t::HistoryWalk::video_id(0);
    ASSERT_EQ(lines_with(walk.log(), "thumbnail.cache.hit id=" + top_id).size(), 1u);

    walk.wheel(kRows * 5 + 20, 10ms);
    ASSERT_TRUE(walk.settle(1s, 60s));
    const std::size_t at_the_end = walk.log().size();
    EXPECT_EQ(lines_with(walk.log(), "thumbnail.cache.hit id=" + t::HistoryWalk::video_id(kRows - 1)).size(), 1u);
    walk.wheel(-(kRows * 5 + 20), 10ms);
    ASSERT_TRUE(walk.settle(1s, 60s));
    const std::string log = walk.log();

    // The band's rows, at most five in view in this window (173.5 px apart in 660) and twelve on either side;
    // beyond them, the others within the budget.
    const std::vector<Held> held = held_lines(log);
    ASSERT_FALSE(held.empty()) << "the program did not tell the pictures it holds";
    const long long picture = 480 * 360 * 4;
    int widest_band = 0;
    long long most_beyond_band = 0;
    std::size_t most = 0;
    for (const Held& now : held) {
        widest_band = std::max(widest_band, now.band_rows);
        most_beyond_band = std::max(most_beyond_band, now.bytes - now.band_rows * picture);
        most = std::max(most, now.pictures);
    }
    EXPECT_LE(widest_band, 5 + 2 * brisquelle::kThumbnailBandRows);
    EXPECT_LE(most_beyond_band, brisquelle::kThumbnailOthersBudget);
    EXPECT_LT(most, std::size_t(kRows));

    // The top row came back: its picture was read again from the disk cache, by a thumbnail worker.
    const auto again = lines_with(log.substr(at_the_end), "thumbnail.cache.hit id=" + top_id);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(std::regex_search(again.front(), std::regex(" thumbnail-[0-2]\\] "))) << again.front();
    const QImage shot = walk.shot();
    ASSERT_FALSE(shot.isNull());
    EXPECT_FALSE(t::shows_placeholder(shot, t::HistoryWalk::kThumbnails)) << "a row at the top shows the placeholder";
}

INSTANTIATE_TEST_SUITE_P(Renderers, HistoryPictures, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "OpenGl" : "Software"; });

}  // namespace
