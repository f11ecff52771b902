#pragma once
// The painted parts of a video thumbnail, cut to its rounded outline without a shader. ThumbnailPicture draws the
// built-in placeholder picture and, over it, the video's image covering the item (scaled until it fills it,
// cropped to its centre). ThumbnailBar draws the watch-progress track and fill along the bottom edge, cut to the
// same outline, so the bar follows the rounded corners. UI thread.

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace brisquelle {

class ThumbnailPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE set_image NOTIFY image_changed)
    Q_PROPERTY(qreal radius READ radius WRITE set_radius NOTIFY radius_changed)

public:
    explicit ThumbnailPicture(QQuickItem* parent = nullptr);

    QImage image() const { return image_; }
    void set_image(const QImage& image);
    qreal radius() const { return radius_; }
    void set_radius(qreal radius);

    void paint(QPainter* painter) override;

signals:
    void image_changed();
    void radius_changed();

private:
    QImage image_;
    qreal radius_ = 12;
};

// Sits at the bottom of the thumbnail; `outline_height` is the thumbnail's height, whose rounded outline cuts it.
class ThumbnailBar : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal progress READ progress WRITE set_progress NOTIFY progress_changed)
    Q_PROPERTY(qreal outline_height READ outline_height WRITE set_outline_height NOTIFY outline_height_changed)
    Q_PROPERTY(qreal radius READ radius WRITE set_radius NOTIFY radius_changed)

public:
    explicit ThumbnailBar(QQuickItem* parent = nullptr);

    qreal progress() const { return progress_; }
    void set_progress(qreal progress);
    qreal outline_height() const { return outline_height_; }
    void set_outline_height(qreal height);
    qreal radius() const { return radius_; }
    void set_radius(qreal radius);
    void paint(QPainter* painter) override;

signals:
    void progress_changed();
    void outline_height_changed();
    void radius_changed();

private:
    // width × progress held to 0..1: a progress above 1 draws a full bar.
    qreal fill_width() const;

    qreal progress_ = 0;
    qreal outline_height_ = 0;
    qreal radius_ = 12;
};

}  // namespace brisquelle
