#pragma once
// The window-versus-framebuffer comparison: coordinate parsing, the region rules, the pixel comparison and its
// report. Pure functions; thread-safe.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace brisquelle {

inline constexpr std::string_view kInvalidCoordinate = "Coordonnée invalide";

// Packed 8-bit RGB, rows of exactly 3 × width bytes.
struct RgbImage {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

// An unsigned 32-bit decimal with at most one leading "+"; anything else is kInvalidCoordinate.
Result<std::uint32_t> parse_compare_window_coordinate(std::string_view text);
// The same for the argument at `index` (absent counts as empty).
Result<std::uint32_t> parse_compare_window_coordinate(std::span<const std::string> arguments, std::size_t index);

struct ComparisonRegion {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;  // in the framebuffer image
    std::uint32_t dx = 0, dy = 0;                       // offset of the window's corner in the screenshot
};

// The region and offset from the arguments after the two image paths (0, 2 or 6 of them) and the two images'
// sizes, with the failure texts of each rule.
Result<ComparisonRegion> plan_comparison_region(std::span<const std::string> numbers, std::uint32_t fb_width,
                                                std::uint32_t fb_height, std::uint32_t screen_width,
                                                std::uint32_t screen_height);

// The rectangle (x, y, width, height) of an RGBA image (4 bytes per pixel, rows of 4 × image_width bytes) as RGB,
// alpha dropped. The rectangle lies inside the image.
RgbImage crop_rgba_to_rgb(std::span<const std::uint8_t> rgba, std::uint32_t image_width, std::uint32_t x,
                          std::uint32_t y, std::uint32_t width, std::uint32_t height);

struct WindowComparison {
    RgbImage difference;   // |a − b| per channel
    nlohmann::json report; // without "screen_offset" and "framebuffer_roi"
};

// Both images have the same size.
WindowComparison compare_window_images(const RgbImage& framebuffer, const RgbImage& screenshot);

// The whole report of the mode: the comparison's keys plus "screen_offset" and "framebuffer_roi".
nlohmann::json full_comparison_report(const WindowComparison& comparison, const ComparisonRegion& region);

// Compact JSON with keys in byte order and non-finite numbers as null.
std::string compact_json(const nlohmann::json& value);

}  // namespace brisquelle
