#pragma once
// 8-bit RGB pictures to and from the files the diagnostics read and write. Thread-safe (no shared state).

#include <filesystem>
#include <string>

#include "diagnostics/window_comparison.h"
#include "platform/result.h"
#include "tools/thumbnails/thumbnail_types.h"

namespace brisquelle {

// The picture as an 8-bit RGB PNG file's bytes; the error is the encoder's text.
Result<std::string> encode_rgb_png(const RgbImage& image);

// A PNG, JPEG or WebP file decoded at its own size (never resampled) as 8-bit RGBA; the error is the reader's or
// the decoder's French text.
Result<DecodedImage> decode_comparison_image(const std::filesystem::path& path);

}  // namespace brisquelle
