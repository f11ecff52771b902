// The window comparison of two 1920 × 1080 RGB images (difference image, row counts, box and squared sum)
// beside memcmp of the same bytes, the least any comparison must do. And the UI tick's share of a frame-integrity
// capture: the frame assignment as the tick does it (the picture wraps the shared buffer) beside the same
// assignment followed by recording the frame and requesting a capture, at two frame sizes; a copy of the frame
// is measured too, as the cost a capture would add if the UI thread copied pixels.

#include <benchmark/benchmark.h>

#include <QImage>

#include <cstring>
#include <thread>

#include "diagnostics/frame_integrity.h"
#include "diagnostics/window_comparison.h"

namespace {

using namespace brisquelle;

RgbImage patterned(std::uint8_t salt) {
    RgbImage image{1920, 1080, std::vector<std::uint8_t>(1920u * 1080u * 3)};
    for (std::size_t i = 0; i < image.rgb.size(); ++i) image.rgb[i] = static_cast<std::uint8_t>((i * 31) ^ (i >> 11));
    image.rgb[image.rgb.size() / 2] ^= salt;  // one pixel in the middle, so memcmp reads half the bytes at least
    return image;
}

void BM_MemcmpBaseline(benchmark::State& state) {
    const RgbImage a = patterned(0), b = patterned(0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::memcmp(a.rgb.data(), b.rgb.data(), a.rgb.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * a.rgb.size() * 2));
}

void BM_CompareWindowImages(benchmark::State& state) {
    const RgbImage a = patterned(0), b = patterned(state.range(0) != 0 ? 0x40 : 0);
    for (auto _ : state) {
        auto comparison = compare_window_images(a, b);
        benchmark::DoNotOptimize(comparison.difference.rgb.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * a.rgb.size() * 2));
}

std::shared_ptr<const PixelBuffer> rgb_frame(std::uint32_t w, std::uint32_t h) {
    auto buffer = std::make_shared<PixelBuffer>(std::size_t{w} * h * 4);
    std::fill_n(buffer->data(), buffer->size(), std::uint8_t{90});
    return buffer;
}

// The tick's assignment: a picture over the frame's shared pixels, holding a share until it is released.
QImage wrap(const std::shared_ptr<const PixelBuffer>& pixels, std::uint32_t w, std::uint32_t h) {
    return QImage(
        pixels->data(), static_cast<int>(w), static_cast<int>(h), static_cast<qsizetype>(w) * 4, QImage::Format_RGBX8888,
        [](void* share) { delete static_cast<std::shared_ptr<const PixelBuffer>*>(share); },
        new std::shared_ptr<const PixelBuffer>(pixels));
}

void BM_TickAssignFrame(benchmark::State& state) {
    const auto w = static_cast<std::uint32_t>(state.range(0)), h = w * 9 / 16;
    const auto pixels = rgb_frame(w, h);
    QImage shown;
    for (auto _ : state) {
        shown = wrap(pixels, w, h);
        benchmark::DoNotOptimize(shown.constBits());
    }
}

void BM_TickAssignFrameAndRequestCapture(benchmark::State& state) {
    const auto w = static_cast<std::uint32_t>(state.range(0)), h = w * 9 / 16;
    const auto pixels = rgb_frame(w, h);
    auto source = std::make_shared<FrameCapture>();
    source->rgb0 = PixelBuffer(std::size_t{w} * h * 4);
    source->width = w;
    source->height = h;
    // No diagnostics volume: the capture thread ends at once, so every request goes the whole way on the UI
    // thread (record, read the window, count, offer) and is then turned away, the limit never reached.
    std::atomic<int> turned_away{0};
    FrameIntegrityConfig config;
    config.trace = [&](std::string_view) { turned_away.fetch_add(1); };
    FrameIntegrityCapture captures(std::move(config));
    QImage shown;
    const CaptureWindow window{nullptr, [&] { return CaptureWindowState{shown, {0, 0, 960, 540}, 1, 1920, 1080}; },
                               [] {}};
    shown = wrap(pixels, w, h);
    captures.remember_assigned_frame(1, w, h, pixels, source);
    while (turned_away.load() < 2) {
        captures.request(window, 1, kPauseAck);
        std::this_thread::yield();
    }
    for (auto _ : state) {
        shown = wrap(pixels, w, h);
        captures.remember_assigned_frame(1, w, h, pixels, source);
        captures.request(window, 1, kPauseAck);
        benchmark::DoNotOptimize(shown.constBits());
    }
}

void BM_FrameCopyReference(benchmark::State& state) {
    const auto w = static_cast<std::uint32_t>(state.range(0)), h = w * 9 / 16;
    const auto pixels = rgb_frame(w, h);
    std::vector<std::uint8_t> copy(pixels->size());
    for (auto _ : state) {
        std::memcpy(copy.data(), pixels->data(), pixels->size());
        benchmark::DoNotOptimize(copy.data());
    }
}

}  // namespace

BENCHMARK(BM_TickAssignFrame)->Arg(640)->Arg(1920);
BENCHMARK(BM_TickAssignFrameAndRequestCapture)->Arg(640)->Arg(1920);
BENCHMARK(BM_FrameCopyReference)->Arg(640)->Arg(1920);
BENCHMARK(BM_MemcmpBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareWindowImages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
