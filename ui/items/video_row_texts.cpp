#include "video_row_texts.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

#include "picture_cache.h"

namespace brisquelle {
namespace {

const QColor title_colour(0xF3, 0xF5, 0xF7);
const QColor secondary_colour(0xA6, 0xAD, 0xB9);

QFont text_font(int pixels, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// One text in its box: top-aligned or centred on the box's height, on one line or wrapped at word ends.
struct Block {
    QString text;
    QFont font;
    QColor colour;
    QRectF box;
    bool wrapped = false;
    bool centred = false;
};

// The blocks of a row's texts, `width` wide; the description while `details`, down to `height`.
std::vector<Block> row_blocks(const VideoRowTexts& texts, qreal width, qreal height, bool details) {
    const bool compact = texts.compact();
    const QFont secondary = text_font(12, QFont::Normal);
    std::vector<Block> blocks;
    blocks.push_back({texts.title(), compact ? text_font(14, QFont::DemiBold) : text_font(18, QFont::Normal),
                      title_colour, QRectF(0, 0, width, compact ? 40 : 50), true, false});
    blocks.push_back({texts.views(), secondary, secondary_colour, QRectF(0, compact ? 60 : 52, width, 18)});
    if (compact)
        blocks.push_back({texts.channel(), secondary, secondary_colour, QRectF(0, 42, width, 18)});
    else
        blocks.push_back({texts.channel(), secondary, secondary_colour,
                          QRectF(32, 80, std::max(width - 32, 1.0), 24), false, true});
    if (details)
        blocks.push_back({texts.details(), secondary, secondary_colour,
                          QRectF(0, 116, width, std::min(height - 118, 36.0)), true, false});
    return blocks;
}

// The lines of `block` as drawn: as many as the box's height holds (one at least), the last one elided where the
// text goes on past it.
std::vector<VideoRowTexts::Line> block_lines(const Block& block) {
    std::vector<VideoRowTexts::Line> lines;
    if (block.text.isEmpty()) return lines;
    const QFontMetricsF metrics(block.font);
    const qreal width = block.box.width();
    const auto elided = [&](const QString& text) { return metrics.elidedText(text, Qt::ElideRight, width); };
    if (!block.wrapped) {
        const qreal top = block.centred ? (block.box.height() - metrics.height()) / 2 : 0;
        lines.push_back({elided(block.text), QPointF(block.box.x(), block.box.y() + top + metrics.ascent())});
        return lines;
    }
    QTextLayout layout(block.text, block.font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    int last_start = 0;
    bool cut = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (!lines.empty() && y + line.height() > block.box.height()) {
            cut = true;
            break;
        }
        last_start = line.textStart();
        lines.push_back({block.text.mid(line.textStart(), line.textLength()),
                         QPointF(block.box.x(), block.box.y() + y + line.ascent())});
        y += line.height();
    }
    layout.endLayout();
    if (cut) lines.back().text = elided(block.text.mid(last_start));
    return lines;
}

}  // namespace

VideoRowTexts::VideoRowTexts(QQuickItem* parent) : PictureItem(parent) {}

std::vector<VideoRowTexts::Line> VideoRowTexts::lines() const {
    std::vector<Line> all;
    for (const Block& block : row_blocks(*this, width(), height(), details_shown())) {
        std::vector<Line> lines = block_lines(block);
        all.insert(all.end(), lines.begin(), lines.end());
    }
    return all;
}

std::vector<PictureLayer> VideoRowTexts::make_layers() const {
    if (width() <= 0 || height() <= 0) return {};
    const qreal ratio = pixel_ratio();
    const bool details = details_shown();
    const std::vector<Block> blocks = row_blocks(*this, width(), height(), details);
    // The picture reaches down to the lowest box, which a short compact row may leave below its bounds.
    qreal bottom = 0;
    for (const Block& block : blocks) bottom = std::max(bottom, block.box.bottom());
    const QSizeF size(width(), bottom);
    PictureKey key("row_texts");
    key << ratio << size.width() << size.height() << compact_ << title_ << views_ << channel_;
    if (details) key << details_;
    const QImage picture = picture_cache().get(key.bytes(), [&] {
        QImage made = transparent_picture(device_pixels(size, ratio), ratio);
        QPainter painter(&made);
        prepare_painter(painter);
        for (const Block& block : blocks) {
            painter.setFont(block.font);
            painter.setPen(block.colour);
            for (const Line& line : block_lines(block)) painter.drawText(line.baseline, line.text);
        }
        return made;
    });
    return {whole_layer(picture, ratio)};
}

void VideoRowTexts::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    PictureItem::geometryChange(new_geometry, old_geometry);
    if ((new_geometry.height() >= 150) != (old_geometry.height() >= 150)) emit details_shown_changed();
}

}  // namespace brisquelle
