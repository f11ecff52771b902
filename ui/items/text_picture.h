#pragma once
// TextPicture: the base of the items that draw the few plain texts of a video (a list row's, a card's) without
// an item per text. Each text has its box, font and colour, and sits at the top of its box or centred on its
// height; one stays on a line, another wraps at word ends over the lines its box holds (one at least). Where a
// text goes on past its box, the last line shown ends in an ellipsis. Each text is one picture, only as large as
// its lines, kept for every item that shows the same text in a box of the same size (the rows of one channel
// share its name). UI thread.

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "picture_item.h"

namespace brisquelle {

// One text and where it is drawn, in item pixels.
struct TextBlock {
    QString text;
    QFont font;
    QColor colour;
    QRectF box;
    bool wrapped = false;
    bool centred = false;
};

// The colours of a video's texts: its title, and the lines under it.
inline const QColor title_text_colour{0xF3, 0xF5, 0xF7};
inline const QColor secondary_text_colour{0xA6, 0xAD, 0xB9};

// The application's font at `pixels` and `weight`.
QFont text_font(int pixels, QFont::Weight weight);

class TextPicture : public brisquelle::PictureItem {  // qualified for the QML type information
    Q_OBJECT
    QML_ANONYMOUS

public:
    using PictureItem::PictureItem;

    // One line as drawn: its text (elided where cut) and where its baseline starts, in item pixels.
    struct Line {
        QString text;
        QPointF baseline;
    };
    // The texts for the current properties and size, in drawing order.
    virtual std::vector<TextBlock> blocks() const = 0;
    // The lines drawn for them, top down within each text (for tests of what is drawn).
    std::vector<Line> lines() const;

protected:
    std::vector<PictureLayer> make_layers() const override;
};

}  // namespace brisquelle
