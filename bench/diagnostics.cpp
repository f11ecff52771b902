// The window comparison of two 1920 × 1080 RGB images (difference image, row counts, box and squared sum)
// beside memcmp of the same bytes, the least any comparison must do.

#include <benchmark/benchmark.h>

#include <cstring>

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

}  // namespace

BENCHMARK(BM_MemcmpBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareWindowImages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
