#pragma once
// VideoRowTexts: the texts of a video row in one item, as plain text: the title, wrapped and elided to its box,
// then the views line, the channel line and, in the normal form of a row whose thumbnail is at least 150 high,
// the wrapped description. The item stands right of the thumbnail, as wide as the texts and as high as the
// thumbnail; the normal form leaves 32 px left of the channel for the avatar. Every line ends in an ellipsis
// where it is cut. A row's texts are one picture, kept for the next row that shows the same ones. UI thread.

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "core/main_window/property_macros.h"
#include "picture_item.h"

namespace brisquelle {

class VideoRowTexts : public brisquelle::PictureItem {  // qualified for the QML type information
    Q_OBJECT
    QML_ELEMENT
    BRISQUELLE_PROPERTY_CHANGING(QString, title, QString(), refresh())
    BRISQUELLE_PROPERTY_CHANGING(QString, views, QString(), refresh())
    BRISQUELLE_PROPERTY_CHANGING(QString, channel, QString(), refresh())
    BRISQUELLE_PROPERTY_CHANGING(QString, details, QString(), refresh())
    BRISQUELLE_PROPERTY_CHANGING(bool, compact, false, refresh(); emit details_shown_changed())
    // Whether the description has room: the normal form at a height of 150 or more.
    Q_PROPERTY(bool details_shown READ details_shown NOTIFY details_shown_changed FINAL)

public:
    explicit VideoRowTexts(QQuickItem* parent = nullptr);

    bool details_shown() const { return !compact_ && height() >= 150; }

    // One line as drawn: its text (elided where cut) and where its baseline starts, in item pixels.
    struct Line {
        QString text;
        QPointF baseline;
    };
    // The lines drawn for the current texts and size, top down (for tests of what is drawn).
    std::vector<Line> lines() const;

signals:
    void details_shown_changed();

protected:
    std::vector<PictureLayer> make_layers() const override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
};

}  // namespace brisquelle
