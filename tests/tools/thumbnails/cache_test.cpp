/*
 * Exercises the thumbnail cache on real files in temporary folders: which names count as entries,
 * what a prune removes, which jobs trigger a prune, and how a lookup passes over a broken file to
 * one that decodes. The helpers make sparse files of a chosen size and age, so limits of hundreds
 * of MiB and many days need neither disk space nor waiting. File ages are set against the wall
 * clock, while the hourly rule is driven by advancing a manual clock.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fixtures/fixtures.h"
#include "pictures.h"
#include "tools/thumbnails/thumbnail_cache.h"
#include "tools/thumbnails/thumbnail_load.h"

namespace {

using namespace brisquelle;
namespace fs = std::filesystem;
using brisquelle::testing::TempDir;
using brisquelle::testing::write_file;

constexpr std::int64_t kDay = 86'400;

// Sets access and modification time alike; a negative age gives a time in the future. A fatal
// assertion in here leaves this helper alone, so the calling test carries on after the failure is
// recorded.
void set_age(const fs::path& path, std::int64_t seconds_old) {
    const std::int64_t now = wall_clock_ns() / 1'000'000'000;
    const timespec times[2] = {{now - seconds_old, 0}, {now - seconds_old, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A cache file of the given apparent size that takes no disk space.
void sparse_file(const fs::path& path, std::uint64_t size, std::int64_t seconds_old) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
    // Comes last because creating and resizing the file both update its times.
    set_age(path, seconds_old);
}

// Pads to the 11 characters of a video id: 7 gives vid7_______ and 75 gives vid75______.
std::string video_id(int n) {
    std::string id = "vid" + std::to_string(n);
    id.resize(11, '_');
    return id;
}

// Directory order is unspecified, hence a set. Folders, links and dot files are listed too, and a
// missing folder throws.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

TEST(ThumbnailCacheEntry, OnlyVideoIdsWithTheFourLowerCaseExtensions) {
    struct Case {
        FolderEntry entry;
        bool expected;
    };
    const Case cases[] = {
        {{"aqz-KE-bpKQ.jpg"}, true},   {{"aqz-KE-bpKQ.jpeg"}, true}, {{"aqz-KE-bpKQ.png"}, true},
        {{"aqz-KE-bpKQ.webp"}, true},  {{"aqz-KE-bpKQ.JPG"}, false}, {{"aqz-KE-bpKQ.gif"}, false},
        {{"aqz-KE-bpK.jpg"}, false},   {{"aqz-KE-bpKQ"}, false},     {{"aqz-KE-bpKQ.x.jpg"}, false},
        {{".thumbnail-aqz-KE-bpKQ-12-3.part"}, false},
        {{"aqz-KE-bpKQ.png", {}, 0, 0, true, false}, false},
        {{"aqz-KE-bpKQ.png", {}, 0, 0, false, true}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_thumbnail_cache_entry(c.entry), c.expected) << c.entry.name;
}

TEST(PruneThumbnailFolder, RemovesWhatIsOlderThan30DaysThenTheOldestOverTheTarget) {
    TempDir dir;
    sparse_file(dir / (video_id(1) + ".jpg"), 100, 30 * kDay + 3600);  // too old, though under budget
    // The hour of margin on either side of 30 days keeps the result independent of the time that
    // passes between creating the files and pruning.
    sparse_file(dir / (video_id(2) + ".png"), 100, 30 * kDay - 3600);
    sparse_file(dir / (video_id(3) + ".webp"), 100, 5);
    sparse_file(dir / (video_id(4) + ".jpg"), 100, -3600);  // in the future: age 0
    // Never counted nor removed: temporary files, other names, folders, links.
    sparse_file(dir / ".thumbnail-aqz-KE-bpKQ-1-0.part", 5000, 40 * kDay);
    sparse_file(dir / "aqz-KE-bpKQ.JPG", 5000, 40 * kDay);
    fs::create_directory(dir / (video_id(5) + ".png"));
    fs::create_symlink(dir / (video_id(2) + ".png"), dir / (video_id(6) + ".jpg"));

    // The sum covers entries 2, 3 and 4 at 100 bytes each; the two 5000-byte files would have
    // pushed it over the target of 1000.
    EXPECT_EQ(prune_thumbnail_folder(dir.path(), 1000, wall_clock_ns()), 300u);
    EXPECT_FALSE(fs::exists(dir / (video_id(1) + ".jpg")));
    EXPECT_EQ(names_in(dir.path()).size(), 7u);

    // Over the target the oldest go first, whatever their extension.
    EXPECT_EQ(prune_thumbnail_folder(dir.path(), 150, wall_clock_ns()), 100u);
    // Starting from 300 bytes, dropping entry 2 leaves 200 and dropping entry 3 leaves 100, which
    // is within 150, so entry 4 stays. Link 6 is still listed although its target, entry 2, is
    // gone.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{".thumbnail-aqz-KE-bpKQ-1-0.part", "aqz-KE-bpKQ.JPG",
                                                           video_id(4) + ".jpg", video_id(5) + ".png",
                                                           video_id(6) + ".jpg"}));
    EXPECT_EQ(prune_thumbnail_folder(dir / "missing", 150, wall_clock_ns()), 0u);
}

TEST(ThumbnailCacheAccounting, PrunesFirstThenHourlyOrPast256MiB) {
    TempDir dir;
    brisquelle::testing::ManualClock clock;
    ThumbnailCache cache(dir.path(), clock);
    const fs::path stale = dir / (video_id(0) + ".jpg");

    sparse_file(stale, 10, 31 * kDay);
    cache.account_job(false);  // the first job of a run prunes, estimate 0 or not
    EXPECT_FALSE(fs::exists(stale));

    sparse_file(stale, 10, 31 * kDay);
    clock.advance(std::chrono::seconds(3599));
    // One second short of an hour since the last prune, so the job just adds its download to the
    // estimate as 1 MiB.
    cache.account_job(true);
    EXPECT_TRUE(fs::exists(stale));
    EXPECT_EQ(cache.size_estimate(), 1'048'576u);
    clock.advance(std::chrono::seconds(1));
    // The full hour has passed: the prune runs and its measured total, 0, replaces the estimate.
    cache.account_job(false);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(cache.size_estimate(), 0u);

    // 300 MiB on disk, found only once 257 downloads have pushed the estimate past 256 MiB: trimmed to 224 MiB.
    for (int i = 0; i < 300; ++i) sparse_file(dir / (video_id(i) + ".jpg"), 1 << 20, 1000 - i);
    for (int i = 0; i < 256; ++i) cache.account_job(true);
    // 256 downloads bring the estimate to exactly 256 MiB, which does not yet trigger a prune; the
    // clock stands still, so the hourly rule stays out of it.
    EXPECT_TRUE(fs::exists(dir / (video_id(0) + ".jpg")));
    cache.account_job(true);
    EXPECT_EQ(cache.size_estimate(), 224u << 20);
    // Going from 300 to 224 files of 1 MiB removes 76 of them, numbers 0 to 75.
    EXPECT_FALSE(fs::exists(dir / (video_id(75) + ".jpg")));
    EXPECT_TRUE(fs::exists(dir / (video_id(76) + ".jpg")));
}

TEST(ReadOrDownloadThumbnail, CacheLookupGoesByTheBytesAndDropsWhatDoesNotDecode) {
    TempDir dir;
    const std::string id = "aqz-KE-bpKQ";
    write_file(dir / (id + ".jpg"), "corrupt");
    write_file(dir / (id + ".jpeg"), thumbnail_tests::encoded_picture("PNG", 40, 30));  // PNG bytes, JPEG name
    write_file(dir / (id + ".png"), thumbnail_tests::encoded_picture("PNG", 80, 30));
    set_age(dir / (id + ".jpeg"), 10 * kDay);

    CancelFlag cancelled{true};  // a hit does not look at the flag
    // The .jpg is tried and deleted, then the .jpeg decodes. The widths 40 and 80 tell which file
    // was served, so 40 shows that the .png was not used.
    auto load = read_or_download_thumbnail(dir.path(), id, "", &cancelled);
    ASSERT_TRUE(load.outcome.ok()) << load.outcome.error().message;
    EXPECT_FALSE(load.downloaded);
    EXPECT_EQ(load.outcome->width, 40u);
    EXPECT_FALSE(fs::exists(dir / (id + ".jpg")));
    struct stat info {};
    ASSERT_EQ(::stat((dir / (id + ".jpeg")).c_str(), &info), 0);
    EXPECT_GT(info.st_mtim.tv_sec, wall_clock_ns() / 1'000'000'000 - 60) << "a hit marks the file as used";
}

TEST(ReadOrDownloadThumbnail, CancelBeforeTheAddressLeavesNoTemporaryFile) {
    TempDir dir;
    CancelFlag cancelled{true};
    const fs::path folder = dir / "a" / "thumbnails";
    auto load = read_or_download_thumbnail(folder, "aqz-KE-bpKQ", "https://i.ytimg.com/vi/x/mq.jpg", &cancelled);
    // True says that the load took the download path, not that bytes arrived.
    EXPECT_TRUE(load.downloaded);
    EXPECT_EQ(load.outcome.error().message, "Miniature annulée");
    // names_in throws on a missing folder, so this also shows that both folder levels had been
    // created.
    EXPECT_TRUE(names_in(folder).empty());
}

TEST(LoadThumbnail, InvalidIdsFailAndWriteNothing) {
    TempDir dir;
    ThumbnailCache cache(dir / "thumbnails");
    // The first two ids have 10 and 12 characters; the other two have the right 11 and fail on
    // their characters, a slash among them.
    for (const std::string id : {"aqz-KE-bpK", "aqz-KE-bpKQQ", "../../etc/x", "aqz-KE-bp/Q"}) {
        EXPECT_EQ(load_thumbnail(cache, id, "", nullptr).error().message, "Identifiant de miniature invalide");
    }
    EXPECT_FALSE(fs::exists(dir / "thumbnails"));
}

}  // namespace
