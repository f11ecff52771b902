/*
 * Builds the row's text blocks for the compact or normal form and signals when a resize crosses
 * the height the details need.
 */
#include "video_row_texts.h"

#include <algorithm>

namespace brisquelle {

std::vector<TextBlock> VideoRowTexts::blocks() const {
    const qreal w = width();
    const QFont secondary = text_font(12, QFont::Normal);
    std::vector<TextBlock> blocks;
    blocks.push_back({title(), compact_ ? text_font(14, QFont::DemiBold) : text_font(18, QFont::Normal),
                      title_text_colour, QRectF(0, 0, w, compact_ ? 40 : 50), true, false});
    // The order differs by form: compact puts the channel at 42 above the views at 60, normal puts
    // the views at 52 above the channel at 80.
    blocks.push_back({views_, secondary, secondary_text_colour, QRectF(0, compact_ ? 60 : 52, w, 18)});
    if (compact_)
        blocks.push_back({channel(), secondary, secondary_text_colour, QRectF(0, 42, w, 18)});
    else
        blocks.push_back({channel(), secondary, secondary_text_colour, QRectF(32, 80, std::max(w - 32, 1.0), 24), false,
                          true});
    // The height is at least 150 here, so the box is never under 32 high; it reaches its full 36
    // from 154.
    if (details_shown())
        blocks.push_back({details_, secondary, secondary_text_colour,
                          QRectF(0, 116, w, std::min(height() - 118, 36.0)), true, false});
    return blocks;
}

void VideoRowTexts::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    TextPicture::geometryChange(new_geometry, old_geometry);
    // Only the height is compared, so this also fires in the compact form, where details_shown()
    // stays false.
    if ((new_geometry.height() >= 150) != (old_geometry.height() >= 150)) emit details_shown_changed();
}

}  // namespace brisquelle
