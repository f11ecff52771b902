#pragma once
// ThumbnailPicture: the whole picture of a video thumbnail in one item, cut to its rounded outline without a
// shader. From the bottom up: the dark ground with the built-in placeholder or the video's image covering the item
// (scaled until it fills it, cropped to its centre), the mint ring while `highlighted`, the watch-progress track
// and fill along the bottom edge, "EN DIRECT" or the duration in the bottom-right corner, "Nouveau" in the
// top-left one, and while `show_favorite` the heart on its dark disc in the top-right one. Each part is a shared
// picture (one placeholder ground per size for every row without an image, one ring, one track and one fill per
// size, one picture per badge, text, disc and heart), so a list of one size rasterises them once; the boxes each
// part is drawn in are exposed (a null rectangle while the part is not drawn). Painted text is plain text. The item
// takes only the left presses on the heart's disc (a press and release there is `favorite_clicked()`): every other
// press, and the hover, go on to the row or card it sits in, which also gives the pointer its shape. UI thread.

#include <QImage>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "core/main_window/property_macros.h"
#include "picture_item.h"

namespace brisquelle {

class ThumbnailPicture : public brisquelle::PictureItem {  // qualified for the QML type information
    Q_OBJECT
    QML_ELEMENT
    // A QImage; anything else (the undefined role of a row being removed) keeps the image shown.
    Q_PROPERTY(QVariant image READ image WRITE set_image NOTIFY image_changed FINAL)
    BRISQUELLE_PROPERTY_CHANGING(qreal, radius, 12, refresh())
    BRISQUELLE_PROPERTY_CHANGING(qreal, progress, 0, layout())
    BRISQUELLE_PROPERTY_CHANGING(bool, live, false, layout())
    BRISQUELLE_PROPERTY_CHANGING(QString, duration, QString(), measure_duration(); layout())
    BRISQUELLE_PROPERTY_CHANGING(bool, is_new, false, layout())
    BRISQUELLE_PROPERTY_CHANGING(bool, highlighted, false, refresh())
    BRISQUELLE_PROPERTY_CHANGING(bool, show_favorite, false, layout())
    // The heart filled in mint, or its white outline.
    BRISQUELLE_PROPERTY_CHANGING(bool, favorite, false, if (show_favorite_) refresh())
    // The heart's SVG document (the host gives the filled or the outlined one).
    BRISQUELLE_PROPERTY_CHANGING(QString, favorite_icon, QString(), if (show_favorite_) refresh())
    Q_PROPERTY(QRectF progress_box READ progress_box NOTIFY boxes_changed FINAL)
    Q_PROPERTY(QRectF live_box READ live_box NOTIFY boxes_changed FINAL)
    Q_PROPERTY(QRectF duration_box READ duration_box NOTIFY boxes_changed FINAL)
    Q_PROPERTY(QRectF new_box READ new_box NOTIFY boxes_changed FINAL)
    Q_PROPERTY(QRectF favorite_box READ favorite_box NOTIFY boxes_changed FINAL)

public:
    explicit ThumbnailPicture(QQuickItem* parent = nullptr);

    QVariant image() const { return image_; }
    void set_image(const QVariant& value);
    QRectF progress_box() const { return progress_box_; }
    QRectF live_box() const { return live_box_; }
    QRectF duration_box() const { return duration_box_; }
    QRectF new_box() const { return new_box_; }
    QRectF favorite_box() const { return favorite_box_; }

signals:
    void image_changed();
    void boxes_changed();
    void favorite_clicked();

protected:
    std::vector<PictureLayer> make_layers() const override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    // Places the overlay parts for the current size and roles, and refreshes the picture.
    void layout();
    // Measures the duration's text once per text: the roles of a new row arrive one by one, each placing the parts.
    void measure_duration();
    // Follows the pointer (null: not over the item) onto and off the heart's disc.
    void hover_at(std::optional<QPointF> pointer);
    bool on_disc(QPointF point) const { return !favorite_box_.isNull() && favorite_box_.contains(point); }

    QImage image_;
    QRectF progress_box_;
    QRectF live_box_;
    QRectF duration_box_;
    qreal duration_advance_ = 0;
    QRectF new_box_;
    QRectF favorite_box_;
    std::optional<QPointF> pointer_;  // where the pointer hovers over the item
    bool disc_hovered_ = false;
    bool pressed_ = false;  // a left press on the disc, until its release
};

}  // namespace brisquelle
