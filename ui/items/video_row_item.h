#pragma once
// VideoRowItem: the base of a video's list row: the thumbnail on the left, at the thumbnail width and 16:9; the
// texts right of it (8 px away in the compact form, 16 in the normal one), as high as the thumbnail and ending 32
// px before the row's right edge, where the more button stands. The heart shows in the normal form while the row
// is hovered or the video is a favourite. UI thread.

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "painted_video_tile.h"

namespace brisquelle {

class VideoRowTexts;

class VideoRowItem : public brisquelle::PaintedVideoTile {  // qualified for the QML type information
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString views READ views WRITE set_views NOTIFY lines_changed REQUIRED FINAL)
    Q_PROPERTY(QString details READ details WRITE set_details NOTIFY lines_changed REQUIRED FINAL)
    Q_PROPERTY(bool compact READ compact WRITE set_compact NOTIFY compact_changed FINAL)
    Q_PROPERTY(qreal thumbnail_width READ thumbnail_width WRITE set_thumbnail_width NOTIFY thumbnail_width_changed
                   FINAL)

public:
    explicit VideoRowItem(QQuickItem* parent = nullptr);

    QString views() const;
    QString details() const;
    bool compact() const { return compact_; }
    qreal thumbnail_width() const { return thumbnail_width_; }
    void set_views(const QString& value);
    void set_details(const QString& value);
    void set_compact(bool value);
    void set_thumbnail_width(qreal value);

signals:
    void lines_changed();
    void compact_changed();
    void thumbnail_width_changed();

protected:
    bool heart_shown() const override;
    QStringList shown_lines() const override;
    // Places the thumbnail, the texts and the more button for the row's width, thumbnail width and form.
    void layout() override;

private:
    VideoRowItem(QQuickItem* parent, VideoRowTexts* texts);

    VideoRowTexts* texts_;
    bool compact_ = false;
    qreal thumbnail_width_ = 0;
};

}  // namespace brisquelle
