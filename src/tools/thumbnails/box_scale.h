#pragma once
// Proportional fitting into a box and area-averaging (box filter) resampling of RGBA pictures.

#include <cstdint>

#include "tools/thumbnails/thumbnail_types.h"

namespace brisquelle {

struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// The size of a width × height picture scaled by min(box_width ÷ width, box_height ÷ height), each side
// rounded half away from zero and at least 1. Width and height must not be 0.
PictureSize fit_into_box(PictureSize size, PictureSize box);

// Each output pixel is the average of the source area it covers, weighted by coverage; works for both
// shrinking and enlarging. Channels are averaged independently (straight, not premultiplied, alpha).
DecodedImage box_resample(const DecodedImage& source, PictureSize target);

}  // namespace brisquelle
