#pragma once
// VideoCardItem: the base of a video's grid card: the 16:9 thumbnail over the card's width and, 12 px under it,
// the texts, 84 high and 8 px short of the card's right edge; the card is 104 px higher than its thumbnail unless
// its host sets its height. The caption line shows the date or else the resume label, in mint, or else the views.
// The heart shows while the card is hovered or the video is a favourite. UI thread.

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "painted_video_tile.h"

namespace brisquelle {

class VideoCardTexts;

class VideoCardItem : public brisquelle::PaintedVideoTile {  // qualified for the QML type information
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString views READ views WRITE set_views NOTIFY caption_changed REQUIRED FINAL)
    Q_PROPERTY(QString date_text READ date_text WRITE set_date_text NOTIFY caption_changed FINAL)
    Q_PROPERTY(QString resume_text READ resume_text WRITE set_resume_text NOTIFY caption_changed FINAL)
    Q_PROPERTY(bool is_new READ is_new WRITE set_is_new NOTIFY shown_details_changed FINAL)

public:
    explicit VideoCardItem(QQuickItem* parent = nullptr);

    QString views() const { return views_; }
    QString date_text() const { return date_text_; }
    QString resume_text() const { return resume_text_; }
    bool is_new() const;
    void set_views(const QString& value);
    void set_date_text(const QString& value);
    void set_resume_text(const QString& value);
    void set_is_new(bool value);

signals:
    void caption_changed();

protected:
    bool heart_shown() const override { return hovered() || favorite(); }
    QStringList shown_lines() const override;
    // Places the thumbnail, the texts and the more button for the card's width, and sets its implicit height.
    void layout() override;

private:
    VideoCardItem(QQuickItem* parent, VideoCardTexts* texts);
    void set_caption_part(QString& part, const QString& value);

    VideoCardTexts* texts_;
    QString views_;
    QString date_text_;
    QString resume_text_;
};

}  // namespace brisquelle
