#pragma once
// VideoRowTexts: the texts of a video row, drawn in one item: the title, wrapped over its box, then the views line,
// the channel line and, in the normal form of a row whose thumbnail is at least 150 high, the wrapped
// description. The item stands right of the thumbnail, as wide as the texts and as high as the thumbnail; the
// normal form draws the channel's 24-px disc left of the channel line. UI thread.

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "core/main_window/property_macros.h"
#include "text_picture.h"

namespace brisquelle {

class VideoRowTexts : public brisquelle::TextPicture {  // qualified for the QML type information
    Q_OBJECT
    QML_ELEMENT
    BRISQUELLE_PROPERTY_CHANGING(QString, views, QString(), refresh())
    BRISQUELLE_PROPERTY_CHANGING(QString, details, QString(), refresh())
    BRISQUELLE_PROPERTY_CHANGING(bool, compact, false, refresh(); emit details_shown_changed();
                                 emit disc_box_changed())
    // Whether the description has room: the normal form at a height of 150 or more.
    Q_PROPERTY(bool details_shown READ details_shown NOTIFY details_shown_changed FINAL)

public:
    explicit VideoRowTexts(QQuickItem* parent = nullptr) : TextPicture(parent) {}

    bool details_shown() const { return !compact_ && height() >= 150; }
    std::vector<TextBlock> blocks() const override;
    QRectF disc_box() const override { return compact_ ? QRectF() : QRectF(0, 80, 24, 24); }

signals:
    void details_shown_changed();

protected:
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
};

}  // namespace brisquelle
