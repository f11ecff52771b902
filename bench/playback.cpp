// The software video path's hot spots, each beside its baseline in the same run: the one pass over a 1080p frame
// from libmpv's rgb0 words to Format_RGB32 words in place beside memcpy of the same bytes (also with a fresh
// output buffer per frame and with the render thread's pooled one), Open-to-first-frame beside libmpv's own first video-reconfig event, and the creation and the
// drop of a player that a new-player Open and a Close pay.

#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>
#include <vector>

#include "fixtures/fixtures.h"
#include "playback/player.h"
#include "playback/player_commands.h"
#include "playback/playback_service.h"
#include "playback/video_pixels.h"

using namespace brisquelle;

namespace {

constexpr std::size_t kPixels = 1920 * 1080;

void BM_Memcpy1080p(benchmark::State& state) {
    PixelBuffer src(kPixels * 4), dst(kPixels * 4);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(state.iterations() * src.size());
}
BENCHMARK(BM_Memcpy1080p);

void BM_Rgb0ToRgb32InPlace1080p(benchmark::State& state) {
    PixelBuffer words(kPixels * 4);
    for (auto _ : state) {
        rgb0_to_rgb32_in_place(words.data(), kPixels);
        benchmark::DoNotOptimize(words.data());
    }
    state.SetBytesProcessed(state.iterations() * words.size());  // same bytes read as memcpy copies
}
BENCHMARK(BM_Rgb0ToRgb32InPlace1080p);

// What the render thread does per frame around libmpv's drawing: a buffer for the frame (fresh, as it once was,
// or the pool's), then the pass over it.
template <bool kPooled>
void BM_FrameBufferAndPass1080p(benchmark::State& state) {
    PixelBufferPool pool;
    for (auto _ : state) {
        auto words = kPooled ? pool.take(kPixels * 4)
                             : std::make_shared<PixelBuffer>(PixelBuffer::for_overwrite(kPixels * 4));
        rgb0_to_rgb32_in_place(words->data(), kPixels);
        benchmark::DoNotOptimize(words->data());
    }
    state.SetBytesProcessed(state.iterations() * kPixels * 4);
}
BENCHMARK(BM_FrameBufferAndPass1080p<false>)->Name("BM_FreshBufferAndPass1080p");
BENCHMARK(BM_FrameBufferAndPass1080p<true>)->Name("BM_PooledBufferAndPass1080p");

std::filesystem::path hd_clip() {
    static brisquelle::testing::TempDir dir;
    static const auto clip = brisquelle::testing::make_clip(dir.path(), {1920, 1080, 30, 2.0, false, "mp4"});
    return clip;
}

// Baseline: a bare player on the software output, from "loadfile" to libmpv's first video-reconfig event.
void BM_LoadfileToVideoReconfig(benchmark::State& state) {
    const auto clip = hd_clip();
    auto config = std::make_shared<SoftwareRenderConfig>(SoftwareRenderMode{});
    for (auto _ : state) {
        auto player = create_player(nullptr, PlayerSettings{0, 0, true, false, 30}, SoftwareOutput{config});
        if (!player) return state.SkipWithError(player.error().message.c_str());
        auto& p = **player;
        const auto start = std::chrono::steady_clock::now();
        (void)send_player_command(p.lib(), p.handle(), {"loadfile", clip.string(), "replace"});
        bool seen = false;
        while (!seen && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            const mpv_event* e = p.lib().mpv_wait_event(p.handle(), 0.05);
            seen = e->event_id == MPV_EVENT_VIDEO_RECONFIG;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        drop_player(std::move(player).value());
    }
}
BENCHMARK(BM_LoadfileToVideoReconfig)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// What a new-player Open pays before its "loadfile", and what a Close of a software player pays after its stop:
// creating a player on the software output, and dropping it once it has played its first frame.
void BM_CreateThenDropPlayer(benchmark::State& state) {
    const auto clip = hd_clip();
    auto config = std::make_shared<SoftwareRenderConfig>(SoftwareRenderMode{});
    std::vector<double> drops;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto player = create_player(nullptr, PlayerSettings{0, 0, true, false, 30}, SoftwareOutput{config});
        if (!player) return state.SkipWithError(player.error().message.c_str());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        auto& p = **player;
        (void)send_player_command(p.lib(), p.handle(), {"loadfile", clip.string(), "replace"});
        const auto loaded = std::chrono::steady_clock::now();
        while (!p.slot->take() && std::chrono::steady_clock::now() - loaded < std::chrono::seconds(10)) {
            (void)p.lib().mpv_wait_event(p.handle(), 0.005);
        }
        const auto drop_start = std::chrono::steady_clock::now();
        drop_player(std::move(player).value());
        drops.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - drop_start).count());
    }
    double sum = 0;
    for (double d : drops) sum += d;
    if (!drops.empty()) state.counters["drop_ms"] = sum / double(drops.size());
}
BENCHMARK(BM_CreateThenDropPlayer)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The whole path: Open through the service to the first frame in the mailbox.
void BM_OpenToFirstFrame(benchmark::State& state) {
    const auto clip = hd_clip();
    std::uint64_t session = 0;
    for (auto _ : state) {
        auto service = spawn_playback_service(SoftwareRenderMode{}, nullptr);
        if (!service) return state.SkipWithError(service.error().message.c_str());
        StreamInfo stream;
        stream.video_url = clip.string();
        const auto start = std::chrono::steady_clock::now();
        service->send(request::Open{stream, ++session, 0, 0, true, false, 30});
        while (!service->frame_mailbox()->take() &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_OpenToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
