#pragma once
// TextPicture: the base of the items that draw the few plain texts of a video (a list row's, a card's) and its
// channel's disc beside them, without an item per part. Each text has its box, font and colour, and sits at the top of its box or centred on its
// height; one stays on a line, another wraps over the lines its box holds (one at least), at word ends and within
// a word wider than the box. Where a text goes on past its box, the last line shown ends in an ellipsis. A
// right-to-left text keeps to the right edge of its box, as a QML Text does. Each text is one picture, only as
// large as its lines, kept for every item that shows the same text in a box of the same size (the rows of one
// channel share its name). The disc is RoundImage's picture in the box the item gives it. UI thread.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "core/main_window/property_macros.h"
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

// The application's font at `pixels` and `weight`, shared by every text drawn in it.
QFont text_font(int pixels, QFont::Weight weight);

class TextPicture : public brisquelle::PictureItem {  // qualified for the QML type information
    Q_OBJECT
    QML_ANONYMOUS
    // The video's title and its channel's name, which every such item shows.
    BRISQUELLE_PROPERTY_CHANGING(QString, title, QString(), refresh())
    BRISQUELLE_PROPERTY_CHANGING(QString, channel, QString(), refresh())
    // The channel's disc: its colour, and the logo covering it while `has_logo`, else the initial on it.
    BRISQUELLE_PROPERTY_CHANGING(QColor, disc_color, QColor(0x21, 0x25, 0x2D), refresh())
    BRISQUELLE_PROPERTY_CHANGING(QString, initial, QString(), refresh())
    BRISQUELLE_PROPERTY_CHANGING(bool, has_logo, false, refresh())
    // A QImage; anything else (null without a logo) is no image.
    Q_PROPERTY(QVariant logo READ logo WRITE set_logo NOTIFY logo_changed FINAL)
    // Where the disc is drawn, in item pixels; a null rectangle while there is none.
    Q_PROPERTY(QRectF disc_box READ disc_box NOTIFY disc_box_changed FINAL)

public:
    using PictureItem::PictureItem;

    QVariant logo() const { return logo_; }
    void set_logo(const QVariant& value);
    virtual QRectF disc_box() const = 0;
    // Whether `point` (item pixels) is on the disc's box.
    Q_INVOKABLE bool on_disc(QPointF point) const { return disc_box().contains(point); }

    // One line as drawn: its text (elided where cut) and where its baseline starts, in item pixels.
    struct Line {
        QString text;
        QPointF baseline;
    };
    // The texts for the current properties and size, in drawing order.
    virtual std::vector<TextBlock> blocks() const = 0;
    // The lines drawn for them, top down within each text (for tests of what is drawn).
    std::vector<Line> lines() const;

signals:
    void logo_changed();
    void disc_box_changed();

protected:
    std::vector<PictureLayer> make_layers() const override;

private:
    QVariant logo_;
    QImage logo_image_;
};

}  // namespace brisquelle
