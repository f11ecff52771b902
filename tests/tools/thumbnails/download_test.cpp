/*
 * Loads thumbnails through a real curl from a local server that answers for i.ytimg.com, and
 * checks the pictures, the stored files and the exact order of requests. Every test begins with
 * in_folder(): the parent process starts the server and runs the test again in a child, and the
 * test body continues where that call returns true. The request log grows over a whole test, so
 * each expected list covers the loads made up to that point. Failed and cancelled loads must leave
 * an empty cache folder.
 */
#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

#include "fixtures/fixtures.h"
#include "pictures.h"
#include "tools/thumbnails/thumbnail_load.h"

namespace {

using namespace brisquelle;
namespace fs = std::filesystem;
namespace t = brisquelle::testing;
using thumbnail_tests::encoded_picture;

constexpr const char* kHost = "i.ytimg.com";

t::SiteCase served(std::string path, std::string type, std::string body, bool chunked = false) {
    t::SiteCase c;
    c.path = std::move(path);
    c.host = kHost;
    c.content_type = std::move(type);
    c.body = std::move(body);
    c.chunked = chunked;
    return c;
}

std::string fallback_path(const std::string& id) { return "/vi/" + id + "/hqdefault.jpg"; }

std::vector<std::string> requested_paths() {
    std::vector<std::string> paths;
    for (const auto& request : t::site_requests_in_child()) paths.push_back(request.path);
    return paths;
}

// Sorted because directory order is unspecified, so results can be compared with a fixed list. A
// missing folder throws.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const std::string kWebp = encoded_picture("WEBP", 320, 180);
// Larger than the 640×360 box, so the picture returned and the file stored differ in size.
const std::string kPng = encoded_picture("PNG", 1280, 720);
const std::string kJpeg = encoded_picture("JPEG", 480, 360);

// Paths absent from this list, such as the one for unknownVid1, have no picture to serve. A video
// with a first address and a fallback needs a case for each one expected to answer.
std::vector<t::SiteCase> site_cases() {
    t::SiteCase moved;
    moved.path = "/vi/redirected1/mq.jpg";
    moved.host = kHost;
    moved.status = 302;
    moved.location = "https://i.ytimg.com/vi/redirected1/real.jpg";
    // The error status makes the first address fail, which sends the load on to the fallback.
    t::SiteCase missing = served("/vi/oversized01/mq.jpg", "image/jpeg", "gone");
    missing.status = 404;
    t::SiteCase slow = served(fallback_path("slowVideo01"), "image/jpeg", kJpeg);
    slow.delay_ms = 60000;  // curl's own limit ends it after 10 s
    // The first mismatched1 case declares PNG for JPEG bytes and must be refused, while its
    // fallback declares the right type in upper case with a parameter. The two oversized bodies
    // differ in how the limit is met: one is chunked, without a declared length, and the other
    // announces its length.
    return {
        slow,
        served("/vi_webp/webpVideo01/mq.webp", "image/webp", kWebp),
        served(fallback_path("pngVideo001"), "image/png", kPng, true),
        served("/vi/mismatched1/mq.jpg", "image/png", kJpeg),
        served(fallback_path("mismatched1"), "IMAGE/JPEG; charset=binary", kJpeg),
        moved,
        served("/vi/redirected1/real.jpg", "image/jpeg", kJpeg),
        missing,
        served(fallback_path("oversized01"), "image/jpeg", thumbnail_tests::jpeg_of_size(1'048'577), true),
        served(fallback_path("declaredBig"), "image/jpeg", thumbnail_tests::jpeg_of_size(2'000'000)),
    };
}

// Each test runs again in a program folder whose curl reaches its own server (made in the parent only).
class ThumbnailDownload : public ::testing::Test {
protected:
    // The child is already in the program folder and returns at once, leaving site_ null; test
    // bodies therefore read requests through requested_paths() and not through site_.
    bool in_folder() {
        if (t::in_program_folder()) return true;
        site_ = std::make_unique<t::SiteServer>(site_cases());
        return t::run_in_program_folder({.site = site_.get()});
    }
    std::unique_ptr<t::SiteServer> site_;
};

TEST_F(ThumbnailDownload, PublishesTheBytesAsReceivedUnderTheDecodedFormat) {
    if (!in_folder()) return;
    t::TempDir dir;
    ThumbnailCache cache(dir / "thumbnails");
    struct Case {
        std::string id, url;
        std::uint32_t width, height;
        std::string file, bytes;
    };
    // The file extension follows the decoded format, not the address: pngVideo001 is fetched from
    // a path ending in .jpg and stored as .png.
    const Case cases[] = {
        {"webpVideo01", "https://i.ytimg.com/vi_webp/webpVideo01/mq.webp", 320, 180, "webpVideo01.webp", kWebp},
        {"pngVideo001", "", 640, 360, "pngVideo001.png", kPng},  // chunked, shrunk to fit
        {"mismatched1", "https://i.ytimg.com/vi/mismatched1/mq.jpg", 480, 360, "mismatched1.jpg", kJpeg},
        {"redirected1", "https://i.ytimg.com/vi/redirected1/mq.jpg", 480, 360, "redirected1.jpg", kJpeg},
    };
    for (const auto& c : cases) {
        auto picture = load_thumbnail(cache, c.id, c.url, nullptr);
        ASSERT_TRUE(picture.ok()) << c.id << ": " << picture.error().message;
        EXPECT_EQ(picture->width, c.width) << c.id;
        EXPECT_EQ(picture->height, c.height) << c.id;
        // The stored bytes are those served, even for pngVideo001: the reduction to 640×360
        // affects the returned picture alone.
        EXPECT_EQ(t::read_file(dir / "thumbnails" / c.file), c.bytes) << c.id;
    }
    // Four loads make six requests: mismatched1 goes on to its fallback, and redirected1 follows
    // one redirect.
    EXPECT_EQ(requested_paths(),
              (std::vector<std::string>{"/vi_webp/webpVideo01/mq.webp", fallback_path("pngVideo001"),
                                        "/vi/mismatched1/mq.jpg", fallback_path("mismatched1"),
                                        "/vi/redirected1/mq.jpg", "/vi/redirected1/real.jpg"}));

    // Served again from the cache: the same picture, no request.
    auto again = load_thumbnail(cache, "webpVideo01", "https://i.ytimg.com/vi_webp/webpVideo01/mq.webp", nullptr);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->width, 320u);
    EXPECT_EQ(requested_paths().size(), 6u);
    // The exact list also shows that no temporary file stayed behind.
    EXPECT_EQ(names_in(dir / "thumbnails"), (std::vector<std::string>{"mismatched1.jpg", "pngVideo001.png",
                                                                      "redirected1.jpg", "webpVideo01.webp"}));
}

TEST_F(ThumbnailDownload, OversizedBodiesFailAndLeaveNothingBehind) {
    if (!in_folder()) return;
    t::TempDir dir;
    ThumbnailCache cache(dir / "thumbnails");
    // A chunked body that curl cannot bound is caught by the read limit; the 404 before it is the first address.
    auto chunked = load_thumbnail(cache, "oversized01", "https://i.ytimg.com/vi/oversized01/mq.jpg", nullptr);
    EXPECT_EQ(chunked.error().message, "Miniature trop volumineuse");
    // A declared length over the limit stops curl itself.
    auto declared = load_thumbnail(cache, "declaredBig", "", nullptr);
    ASSERT_FALSE(declared.ok());
    // A different message shows that the refusal did not come from the read limit that caught the
    // chunked body.
    EXPECT_NE(declared.error().message, "Miniature trop volumineuse");
    auto unknown = load_thumbnail(cache, "unknownVid1", "", nullptr);
    ASSERT_FALSE(unknown.ok());
    // The fourth request shows that unknownVid1 failed on the server's answer and not on its id.
    EXPECT_EQ(requested_paths(), (std::vector<std::string>{"/vi/oversized01/mq.jpg", fallback_path("oversized01"),
                                                           fallback_path("declaredBig"), fallback_path("unknownVid1")}));
    EXPECT_TRUE(names_in(dir / "thumbnails").empty());
}

TEST_F(ThumbnailDownload, ACancelDuringTheDownloadEndsIt) {
    if (!in_folder()) return;
    t::TempDir dir;
    // Cancelled while curl waits for the slow answer, once the server has its request.
    CancelFlag cancel{false};
    // asked and cancelled_at are plain variables written by the thread, so they may be read only
    // after the join. The cancel flag is what both threads use while the download runs.
    bool asked = false;
    std::chrono::steady_clock::time_point cancelled_at;
    std::thread canceller([&] {
        const auto deadline = std::chrono::steady_clock::now() + t::kPromptly;
        // The assignment inside the condition keeps the last answer. At the deadline the loop ends
        // anyway and the flag is still set, so a request that never arrives shows up as a failed
        // assertion on asked.
        while (!(asked = std::ranges::count(requested_paths(), fallback_path("slowVideo01")) > 0) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        cancelled_at = std::chrono::steady_clock::now();
        cancel = true;
    });
    auto picture = read_or_download_thumbnail(dir.path(), "slowVideo01", "", &cancel).outcome;
    // Taken before the join, so waiting for the thread does not count as download time.
    const auto ended_at = std::chrono::steady_clock::now();
    // Must precede the fatal assertions: they return from the test, and destroying a thread that
    // is still joinable ends the process.
    canceller.join();
    ASSERT_TRUE(asked);
    ASSERT_FALSE(picture.ok());
    // A cancel during the transfer has its own text, unlike one noticed before the first address.
    EXPECT_EQ(picture.error().message, "Chargement annulé.");
    // The download ended at the cancel, well before curl's own 10 s.
    EXPECT_LT(ended_at - cancelled_at, std::chrono::seconds(5));
    EXPECT_TRUE(names_in(dir.path()).empty());
}

}  // namespace
