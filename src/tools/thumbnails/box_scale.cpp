#include "tools/thumbnails/box_scale.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace brisquelle {
namespace {

// For one axis: which source samples each output sample covers, and with which share of its width.
struct AxisTaps {
    std::vector<std::uint32_t> first;   // first source index of output i
    std::vector<std::uint32_t> offset;  // start of output i's weights in `weights`
    std::vector<float> weights;         // coverage ÷ output width in source units; each output sums to 1
};

AxisTaps axis_taps(std::uint32_t source, std::uint32_t target) {
    AxisTaps taps;
    taps.first.reserve(target);
    taps.offset.reserve(target + 1);
    const double step = static_cast<double>(source) / target;
    for (std::uint32_t out = 0; out < target; ++out) {
        const double begin = out * step;
        const double end = std::min(static_cast<double>(source), (out + 1) * step);
        auto index = static_cast<std::uint32_t>(begin);
        taps.first.push_back(index);
        taps.offset.push_back(static_cast<std::uint32_t>(taps.weights.size()));
        for (; index < source && index < end; ++index) {
            // Positive for every index visited: index + 1 > begin and end > index.
            const double covered = std::min<double>(index + 1, end) - std::max<double>(index, begin);
            taps.weights.push_back(static_cast<float>(covered / step));
        }
    }
    taps.offset.push_back(static_cast<std::uint32_t>(taps.weights.size()));
    return taps;
}

// Sums are weighted means of bytes, so never negative: adding one half and truncating rounds halves up.
std::uint8_t to_byte(float value) { return static_cast<std::uint8_t>(std::min(value + 0.5f, 255.0f)); }

}  // namespace

PictureSize fit_into_box(PictureSize size, PictureSize box) {
    const double factor = std::min(static_cast<double>(box.width) / size.width,
                                   static_cast<double>(box.height) / size.height);
    const auto side = [&](std::uint32_t length) {
        return static_cast<std::uint32_t>(std::max(1.0, std::round(length * factor)));
    };
    return {side(size.width), side(size.height)};
}

DecodedImage box_resample(const DecodedImage& source, PictureSize target) {
    if (source.width == target.width && source.height == target.height) return source;
    const AxisTaps columns = axis_taps(source.width, target.width);
    const AxisTaps rows = axis_taps(source.height, target.height);
    const std::size_t out_row = static_cast<std::size_t>(target.width) * 4;

    // Rows are filtered horizontally into `line`, then added into every output row they cover.
    std::vector<float> sums(out_row * target.height, 0.0f);
    std::vector<float> line(out_row);
    std::vector<std::uint32_t> next_output(source.height + 1, 0);
    std::uint32_t out_y = 0;
    for (std::uint32_t y = 0; y < source.height; ++y) {
        const std::uint8_t* in = source.rgba.data() + static_cast<std::size_t>(y) * source.width * 4;
        for (std::uint32_t x = 0; x < target.width; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            const std::uint32_t first = columns.first[x];
            for (std::uint32_t t = columns.offset[x]; t < columns.offset[x + 1]; ++t) {
                const std::uint8_t* px = in + static_cast<std::size_t>(first + (t - columns.offset[x])) * 4;
                const float w = columns.weights[t];
                r += w * px[0];
                g += w * px[1];
                b += w * px[2];
                a += w * px[3];
            }
            float* out = line.data() + static_cast<std::size_t>(x) * 4;
            out[0] = r;
            out[1] = g;
            out[2] = b;
            out[3] = a;
        }
        // Output rows are visited in order; the first one this source row reaches is never before out_y.
        while (out_y < target.height && rows.first[out_y] + (rows.offset[out_y + 1] - rows.offset[out_y]) <= y) ++out_y;
        for (std::uint32_t oy = out_y; oy < target.height && rows.first[oy] <= y; ++oy) {
            const std::uint32_t tap = rows.offset[oy] + (y - rows.first[oy]);
            if (tap >= rows.offset[oy + 1]) continue;
            const float w = rows.weights[tap];
            float* sum = sums.data() + static_cast<std::size_t>(oy) * out_row;
            for (std::size_t i = 0; i < out_row; ++i) sum[i] += w * line[i];
        }
    }

    DecodedImage result{target.width, target.height, std::vector<std::uint8_t>(sums.size())};
    std::transform(sums.begin(), sums.end(), result.rgba.begin(), to_byte);
    return result;
}

}  // namespace brisquelle
