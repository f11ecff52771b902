#pragma once
// Small pictures encoded at test time, so no binary fixtures live in the repository.

#include <cstdint>
#include <string>

#include <QColor>

namespace thumbnail_tests {

// The picture encoded by Qt: format "PNG", "JPEG", "WEBP" or "BMP".
std::string encoded_picture(const char* format, int width, int height, QColor colour = QColor(200, 40, 30));

// A valid 1 × 1 GIF (Qt writes none).
std::string gif_picture();

// A JPEG padded with bytes after its end marker to exactly `size` bytes (decoders stop at the marker).
std::string jpeg_of_size(std::uint64_t size);

}  // namespace thumbnail_tests
