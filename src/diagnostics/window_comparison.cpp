/*
 * Takes a comparison from its textual numbers to its JSON report. plan_comparison_region turns the
 * numbers into a rectangle checked against both images; crop_rgba_to_rgb can then cut it out
 * without any bounds check of its own, reading at (x, y) in one image and (x + dx, y + dy) in the
 * other. compare_window_images measures two crops of equal size, and full_comparison_report adds
 * where they came from. Nothing is scaled at any stage, so a size mismatch has to be settled by an
 * offset and a region.
 */
#include "diagnostics/window_comparison.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace brisquelle {
namespace {

Error invalid_coordinate() { return error(std::string(kInvalidCoordinate)); }

}  // namespace

Result<std::uint32_t> parse_compare_window_coordinate(std::string_view text) {
    // Only one sign is removed: "+12" gives 12, while "++12" fails on its second "+" and a lone
    // "+" is refused as empty.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return invalid_coordinate();
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return invalid_coordinate();
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Testing after each digit keeps `value` below 2^32 before the next multiplication, so the
        // 64-bit sum cannot wrap however long the text is. 4294967295 passes and 4294967296 is
        // refused.
        if (value > std::numeric_limits<std::uint32_t>::max()) return invalid_coordinate();
    }
    return static_cast<std::uint32_t>(value);
}

Result<std::uint32_t> parse_compare_window_coordinate(std::span<const std::string> arguments, std::size_t index) {
    return parse_compare_window_coordinate(index < arguments.size() ? std::string_view(arguments[index]) : "");
}

Result<ComparisonRegion> plan_comparison_region(std::span<const std::string> numbers, std::uint32_t fb_width,
                                                std::uint32_t fb_height, std::uint32_t screen_width,
                                                std::uint32_t screen_height) {
    // With no numbers the region is the whole framebuffer at offset (0, 0), which is accepted only
    // when both images have the same size.
    ComparisonRegion region{0, 0, fb_width, fb_height, 0, 0};
    if (numbers.empty()) {
        if (fb_width != screen_width || fb_height != screen_height) {
            return error("Dimensions différentes : indiquez le décalage du coin client de la fenêtre dans la capture, "
                         "sans redimensionner.");
        }
    } else {
        // The offset comes first in the arguments, then the rectangle. "8 31" sets dx = 8 and dy =
        // 31 and leaves the region covering the whole framebuffer; numbers after the sixth are
        // ignored.
        std::uint32_t* targets[] = {&region.dx, &region.dy, &region.x, &region.y, &region.width, &region.height};
        for (std::size_t i = 0; i < numbers.size() && i < std::size(targets); ++i) {
            auto value = parse_compare_window_coordinate(numbers, i);
            if (!value) return std::move(value).error();
            *targets[i] = *value;
        }
    }
    // Summed in 64 bits: in 32 bits, x = 4294967295 with width 1 would wrap to 0 and pass the
    // bounds test.
    const std::uint64_t right = std::uint64_t{region.x} + region.width;
    const std::uint64_t bottom = std::uint64_t{region.y} + region.height;
    if (region.width == 0 || region.height == 0 || right > fb_width || bottom > fb_height) {
        return error("ROI hors du framebuffer");
    }
    const std::uint64_t sx = std::uint64_t{region.x} + region.dx, sy = std::uint64_t{region.y} + region.dy;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    // The screenshot position must itself fit in 32 bits, since crop_rgba_to_rgb takes its x and y
    // as 32-bit values.
    if (sx > kMax || sy > kMax) return error("Décalage invalide");
    if (sx + region.width > screen_width || sy + region.height > screen_height) {
        return error("ROI hors de la capture d'écran");
    }
    return region;
}

RgbImage crop_rgba_to_rgb(std::span<const std::uint8_t> rgba, std::uint32_t image_width, std::uint32_t x,
                          std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    RgbImage out{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 3)};
    std::uint8_t* to = out.rgb.data();
    for (std::uint32_t row = 0; row < height; ++row) {
        // The row start is computed in std::size_t. With image_width 10, x 2 and y 3, the first
        // row starts at (3 × 10 + 2) × 4 = byte 128.
        const std::uint8_t* from = rgba.data() + ((std::size_t{y} + row) * image_width + x) * 4;
        for (std::uint32_t col = 0; col < width; ++col, from += 4, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    return out;
}

WindowComparison compare_window_images(const RgbImage& a, const RgbImage& b) {
    const std::uint32_t w = a.width, h = a.height;
    const std::size_t row_bytes = std::size_t{w} * 3;
    WindowComparison result;
    result.difference = RgbImage{w, h, std::vector<std::uint8_t>(row_bytes * h)};
    std::vector<std::uint64_t> by_row(h, 0);
    std::uint64_t different = 0, squares = 0;
    // The minima start past the last pixel and the maxima at 0, so the first differing pixel
    // replaces them. They mean nothing while `different` is 0, which is why the report then gives
    // a null box.
    std::uint32_t min_x = w, min_y = h, max_x = 0, max_y = 0;
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* __restrict pa = a.rgb.data() + row_bytes * y;
        const std::uint8_t* __restrict pb = b.rgb.data() + row_bytes * y;
        std::uint8_t* __restrict pd = result.difference.rgb.data() + row_bytes * y;
        // A branch-free pass over the row's bytes, which the compiler vectorises; the squares are summed in 32
        // bits over chunks short enough not to overflow (65,536 × 255² < 2^32).
        std::uint8_t any = 0;
        for (std::size_t chunk = 0; chunk < row_bytes; chunk += 65'536) {
            const std::size_t end = std::min(row_bytes, chunk + 65'536);
            std::uint32_t chunk_squares = 0;
            for (std::size_t i = chunk; i < end; ++i) {
                const std::uint8_t d = pa[i] > pb[i] ? pa[i] - pb[i] : pb[i] - pa[i];
                pd[i] = d;
                any |= d;
                chunk_squares += std::uint32_t{d} * d;
            }
            squares += chunk_squares;
        }
        // An identical row already has its zeros in the difference image and in by_row, so nothing
        // is left to record.
        if (any == 0) continue;
        // Only a row with differences is visited pixel by pixel.
        std::uint64_t row_count = 0;
        for (std::uint32_t x = 0; x < w; ++x) {
            // A pixel counts once however many of its channels differ.
            if ((pd[3 * x] | pd[3 * x + 1] | pd[3 * x + 2]) == 0) continue;
            ++row_count;
            min_x = std::min(min_x, x);
            max_x = std::max(max_x, x);
        }
        min_y = std::min(min_y, y);
        // Rows are visited from top to bottom, so the latest differing row is the lowest one.
        max_y = y;
        by_row[y] = row_count;
        different += row_count;
    }
    const double samples = static_cast<double>(w) * h * 3;
    // The mean is over channel samples, not pixels: a single pixel differing by (3, 0, 4) gives
    // √(25 / 3) ≈ 2.89. An empty image gives 0 instead of dividing by zero.
    const double rms = samples == 0 ? 0.0 : std::sqrt(static_cast<double>(squares) / samples);
    nlohmann::json& r = result.report;
    r["alpha_compared"] = false;
    // The box is x, y, width, height, with both edges included: differences from column 2 to
    // column 5 give a width of 4.
    r["bbox"] = different == 0 ? nlohmann::json(nullptr)
                               : nlohmann::json::array({min_x, min_y, max_x - min_x + 1, max_y - min_y + 1});
    r["different_by_row"] = by_row;
    r["different_pixels"] = different;
    r["height"] = h;
    r["resampled"] = false;
    r["rms_rgb"] = rms;
    r["width"] = w;
    return result;
}

nlohmann::json full_comparison_report(const WindowComparison& comparison, const ComparisonRegion& region) {
    nlohmann::json report = comparison.report;
    report["screen_offset"] = nlohmann::json::array({region.dx, region.dy});
    report["framebuffer_roi"] = nlohmann::json::array({region.x, region.y, region.width, region.height});
    return report;
}

// The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
// throw.
std::string compact_json(const nlohmann::json& value) {
    // nlohmann's object is a std::map, so keys come out in byte order; non-finite numbers dump as null.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace brisquelle
