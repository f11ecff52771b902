// The request headers and the separate audio address of a stream, on the real libmpv, reaching the loopback
// HTTPS server: the playback service opens the stream as the UI does, and the server's log shows what arrived.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <thread>

#include "fixtures/fixtures.h"
#include "playback/playback_service.h"

using namespace brisquelle;
namespace fs = std::filesystem;
using std::chrono::milliseconds;
using brisquelle::testing::SiteRequest;

namespace {

constexpr auto kBound = std::chrono::seconds(30);

// The first event E of `session`, waited for at most kBound; an Error of the session fails the test.
template <class E>
std::optional<E> wait_for(const PlaybackServiceHandle& service, std::uint64_t session) {
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (std::chrono::steady_clock::now() < deadline) {
        auto e = service.wait_event(milliseconds(100));
        if (!e || event_session(*e) != session) continue;
        if (auto* failed = std::get_if<event::Error>(&*e)) {
            ADD_FAILURE() << "Error: " << failed->message;
            return std::nullopt;
        }
        if (auto* wanted = std::get_if<E>(&*e)) return *wanted;
    }
    ADD_FAILURE() << "no event in time";
    return std::nullopt;
}

// The recorded GET requests for `path`, waited for (at most kBound) until there is at least one.
std::vector<SiteRequest> requests_for(const brisquelle::testing::SiteServer& site, const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    std::vector<SiteRequest> found;
    while (found.empty() && std::chrono::steady_clock::now() < deadline) {
        for (auto& r : site.requests()) {
            if (r.path == path && r.method == "GET") found.push_back(std::move(r));
        }
        if (found.empty()) std::this_thread::sleep_for(milliseconds(20));
    }
    return found;
}

std::string header(const SiteRequest& request, const std::string& lower_name) {
    auto it = request.headers.find(lower_name);
    return it == request.headers.end() ? std::string("<absent>") : it->second;
}

// The libraries behind libmpv's HTTPS keep process-wide state; keeping libmpv mapped until the process ends
// (the binding itself closes it with its last reference) leaves that state reachable for the leak checker.
void keep_libmpv_mapped() { (void)dlopen("libmpv.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE); }

}  // namespace

// The separate audio address serves a clip without sound: what matters is the request, and no audio output (whose
// system libraries keep allocations for the life of the process) is opened.
TEST(StreamHeaders, VideoAndSeparateAudioRequestsCarryTheStreamHeaders) {
    keep_libmpv_mapped();
    brisquelle::testing::TempDir dir;
    const fs::path video = brisquelle::testing::make_clip(dir.path(), {320, 240, 30, 2.0, false, "mp4"});
    const fs::path audio = brisquelle::testing::make_clip(dir.path(), {160, 120, 30, 2.0, false, "mp4"});
    brisquelle::testing::SiteServer site({
        {.path = "/videoplayback/video.mp4", .content_type = "video/mp4", .body = brisquelle::testing::read_file(video)},
        {.path = "/videoplayback/audio.mp4", .content_type = "audio/mp4", .body = brisquelle::testing::read_file(audio)},
    });
    const std::string base = "https://127.0.0.1:" + std::to_string(site.port());

    StreamInfo stream;
    stream.video_url = base + "/videoplayback/video.mp4";
    stream.audio_url = base + "/videoplayback/audio.mp4";
    stream.headers = {"Referer: https://www.youtube.com/", "User-Agent: BrisquelleTest/1",
                      "X-Brisquelle-Probe: deux mots, une virgule"};
    stream.qualities = {"Auto"};

    auto service = spawn_playback_service(SoftwareRenderMode{}, nullptr);
    ASSERT_TRUE(service.ok()) << service.error().message;
    ASSERT_TRUE(service->send(request::Open{stream, 1, 0, 0, true, false, 30}));
    ASSERT_TRUE(wait_for<event::PlayerReady>(*service, 1));
    ASSERT_TRUE(wait_for<event::Loaded>(*service, 1));

    for (const std::string path : {"/videoplayback/video.mp4", "/videoplayback/audio.mp4"}) {
        SCOPED_TRACE(path);
        const auto requests = requests_for(site, path);
        ASSERT_FALSE(requests.empty());
        for (const auto& r : requests) {
            EXPECT_EQ(header(r, "referer"), "https://www.youtube.com/");
            EXPECT_EQ(header(r, "user-agent"), "BrisquelleTest/1");
            EXPECT_EQ(header(r, "x-brisquelle-probe"), "deux mots, une virgule");
        }
    }
    ASSERT_TRUE(service->send(request::Close{1}));
    EXPECT_TRUE(wait_for<event::Closed>(*service, 1));
}
