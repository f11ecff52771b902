// Thumbnail decoding: the program's bounded decode, RGBA conversion and box fit beside Qt's bare decode of the
// same bytes.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "tools/thumbnails/image_decode.h"

namespace {

using namespace brisquelle;

// A 480 × 360 JPEG with some detail, so the decoder has real work (a flat picture decodes unrealistically fast).
QByteArray sample_jpeg(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) row[x] = qRgb((x * 7 + y) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255);
    }
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    image.save(&device, "JPEG", 85);
    return bytes;
}

const DecodeRule kRule{kThumbnailDecodeBudget, kThumbnailBox, false, "Format de miniature non pris en charge"};

void BM_QtLoadFromData(benchmark::State& state) {
    const QByteArray bytes = sample_jpeg(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        QImage image;
        image.loadFromData(bytes);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_DecodeAndFit(benchmark::State& state) {
    const QByteArray bytes = sample_jpeg(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    for (auto _ : state) {
        auto picture = decode_image_bytes(view, kRule);
        if (!picture) state.SkipWithError(picture.error().message.c_str());
        benchmark::DoNotOptimize(picture);
    }
}

// 480 × 360 fits as it is; 1280 × 720 is also shrunk to 640 × 360 by the box filter.
BENCHMARK(BM_QtLoadFromData)->Args({480, 360})->Args({1280, 720})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeAndFit)->Args({480, 360})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

}  // namespace
