#include "video_card_texts.h"

#include <algorithm>

namespace brisquelle {

std::vector<TextBlock> VideoCardTexts::blocks() const {
    constexpr qreal left = 48;
    const qreal w = std::max(width() - left, 1.0);
    const QFont secondary = text_font(13, QFont::Normal);
    return {
        {title(), text_font(15, QFont::DemiBold), title_text_colour, QRectF(left, 0, std::max(w - 20, 1.0), 42),
         true, false},
        {channel(), secondary, secondary_text_colour, QRectF(left, 44, w, 20), false, true},
        {caption_, secondary, accented_ ? QColor(0x55, 0xDE, 0xC5) : secondary_text_colour,
         QRectF(left, 64, w, 20), false, true},
    };
}

}  // namespace brisquelle
