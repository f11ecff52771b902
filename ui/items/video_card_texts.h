#pragma once
// VideoCardTexts: what a video card shows under its thumbnail, drawn in one item: the channel's 36-px disc at the
// left and, 48 px right of the item's left edge, the title in semi-bold on up to two lines, 20 px short of the
// item's right edge (the more button's room), then the channel name and the caption line, each centred on its
// 20-px line; an accented caption (a date, a resume label) is mint. UI thread.

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "core/main_window/property_macros.h"
#include "text_picture.h"

namespace brisquelle {

class VideoCardTexts : public brisquelle::TextPicture {  // qualified for the QML type information
    Q_OBJECT
    QML_ELEMENT
    BRISQUELLE_PROPERTY_CHANGING(QString, caption, QString(), refresh())
    BRISQUELLE_PROPERTY_CHANGING(bool, accented, false, refresh())

public:
    explicit VideoCardTexts(QQuickItem* parent = nullptr) : TextPicture(parent) {}

    std::vector<TextBlock> blocks() const override;
    QRectF disc_box() const override { return QRectF(0, 0, 36, 36); }
};

}  // namespace brisquelle
