#include "text_picture.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "picture_cache.h"
#include "round_image.h"

namespace brisquelle {
namespace {

// The lines of `block` as drawn: as many as the box's height holds (one at least), broken at word ends and within
// a word wider than the box, the last one elided where the text goes on past it. As in a plain QML Text, the text's
// own direction (its first strong character) sets the order of its runs and its side: the lines of a right-to-left
// text end at the box's right edge.
std::vector<TextPicture::Line> block_lines(const TextBlock& block) {
    std::vector<TextPicture::Line> lines;
    if (block.text.isEmpty()) return lines;
    const QFontMetricsF metrics(block.font);
    const qreal width = block.box.width();
    const bool rtl = block.text.isRightToLeft();
    const auto add = [&](QString text, qreal baseline) {
        const qreal x = rtl ? block.box.right() - metrics.horizontalAdvance(text) : block.box.x();
        lines.push_back({std::move(text), QPointF(x, block.box.y() + baseline)});
    };
    const auto elided = [&](const QString& text) { return metrics.elidedText(text, Qt::ElideRight, width); };
    if (!block.wrapped) {
        const qreal top = block.centred ? (block.box.height() - metrics.height()) / 2 : 0;
        add(elided(block.text), top + metrics.ascent());
        return lines;
    }
    QTextLayout layout(block.text, block.font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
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
        add(block.text.mid(line.textStart(), line.textLength()), y + line.ascent());
        y += line.height();
    }
    layout.endLayout();
    if (cut) {
        const qreal baseline = lines.back().baseline.y() - block.box.y();
        lines.pop_back();
        add(elided(block.text.mid(last_start)), baseline);
    }
    return lines;
}

}  // namespace

QFont text_font(int pixels, QFont::Weight weight) {
    // One font per size and weight, made again when the application's font changes: a kept font keeps the engine
    // it found, which every row's metrics and drawing then reuse instead of looking it up again. The application
    // owns them, so that they go while its font machinery is still whole.
    struct KeptFonts : QObject {
        using QObject::QObject;
        QFont application;
        QHash<int, QFont> fonts;
    };
    static QPointer<KeptFonts> kept;
    if (kept == nullptr) kept = new KeptFonts(QCoreApplication::instance());
    if (const QFont now = QGuiApplication::font(); !(now == kept->application)) {
        kept->application = now;
        kept->fonts.clear();
    }
    const int key = pixels * 1000 + int(weight);
    auto found = kept->fonts.constFind(key);
    if (found == kept->fonts.cend()) {
        QFont font;
        font.setPixelSize(pixels);
        font.setWeight(weight);
        found = kept->fonts.insert(key, font);
    }
    return *found;
}

std::vector<TextPicture::Line> TextPicture::lines() const {
    std::vector<Line> all;
    for (const TextBlock& block : blocks()) {
        std::vector<Line> lines = block_lines(block);
        all.insert(all.end(), lines.begin(), lines.end());
    }
    return all;
}

void TextPicture::set_logo(const QVariant& value) {
    const QImage picture = logo_image(value);
    logo_ = value;
    if (same_property_value(logo_image_, picture)) return;
    logo_image_ = picture;
    refresh();
    emit logo_changed();
}

std::vector<PictureLayer> TextPicture::make_layers() const {
    if (width() <= 0 || height() <= 0) return {};
    const qreal ratio = pixel_ratio();
    // A text's picture covers its lines and a margin for the glyphs' overhang, from a whole device pixel; it is
    // kept by what it shows, so that rows showing the same channel or views share it.
    constexpr qreal kMargin = 2;
    std::vector<PictureLayer> layers;
    for (const TextBlock& block : blocks()) {
        if (block.text.isEmpty()) continue;
        const QFontMetricsF metrics(block.font);
        const QPointF top_left(block.box.x() - kMargin,
                               block.box.y() - kMargin +
                                   (block.centred ? (block.box.height() - metrics.height()) / 2 : 0));
        const QPointF at(std::floor(top_left.x() * ratio) / ratio, std::floor(top_left.y() * ratio) / ratio);
        const QPointF shift = top_left - at;  // where the lines start inside the picture's first device pixel
        PictureKey key("text");
        key << ratio << block.text << block.font.pixelSize() << int(block.font.weight()) << qint64(block.colour.rgba())
            << block.box.width() << block.box.height() << block.wrapped << block.centred << shift.x() << shift.y();
        const QImage picture = picture_cache().get(key.bytes(), [&] {
            const std::vector<Line> lines = block_lines(block);
            qreal right = 0;
            for (const Line& line : lines)
                right = std::max(right, line.baseline.x() - at.x() + metrics.horizontalAdvance(line.text));
            const qreal bottom = lines.back().baseline.y() - at.y() + metrics.descent();
            QImage made = transparent_picture(device_pixels(QSizeF(right + kMargin, bottom + kMargin), ratio), ratio);
            QPainter painter(&made);
            prepare_painter(painter);
            painter.setFont(block.font);
            painter.setPen(block.colour);
            painter.setLayoutDirection(block.text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
            for (const Line& line : lines) painter.drawText(line.baseline - at, line.text);
            return made;
        });
        layers.push_back(PictureLayer{picture, QRectF(at, QSizeF(picture.size()) / ratio), {}});
    }
    if (const QRectF disc = disc_box(); !disc.isEmpty())
        layers.push_back(PictureLayer{
            channel_disc_picture(disc.size(), ratio, disc_color_, has_logo_, logo_image_, initial_), disc, {}});
    return layers;
}

}  // namespace brisquelle
