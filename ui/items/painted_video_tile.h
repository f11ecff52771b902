#pragma once
// PaintedVideoTile: the base of a video's list row and grid card. It makes the tile's thumbnail and texts itself
// and sets their parts straight from the tile's roles, so that a tile made as a list scrolls creates two plain
// items and no binding for them; its subclass places them. The thumbnail is ringed while the tile is hovered or has
// the focus, and shows the heart where the subclass says. A click on the channel's disc is `channel_clicked()`; any
// other click gives the tile the focus and is `clicked()`, as are Enter, Return and Space, unless `disabled`.
// The tile makes its more button too, whose click is `more()`. The tile reads as one button, named by its title
// and channel, whose description, `shown_details`, says what its thumbnail and lines show; the more button reads as
// "Actions pour" its title. Both are made accessible only once assistive technology listens. UI thread.

#include <QColor>
#include <QPointF>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "video_tile_item.h"

namespace brisquelle {

class IconButtonItem;
class TextPicture;
class ThumbnailPicture;

class PaintedVideoTile : public brisquelle::VideoTileItem {  // qualified for the QML type information
    Q_OBJECT
    QML_ANONYMOUS
    // The roles of the video shown, named as the list models name them.
    Q_PROPERTY(QString title READ title WRITE set_title NOTIFY title_changed REQUIRED FINAL)
    Q_PROPERTY(QString channel READ channel WRITE set_channel NOTIFY channel_changed REQUIRED FINAL)
    Q_PROPERTY(QString initial READ initial WRITE set_initial NOTIFY disc_changed REQUIRED FINAL)
    Q_PROPERTY(QColor avatarColor READ avatarColor WRITE set_avatarColor NOTIFY disc_changed REQUIRED FINAL)
    Q_PROPERTY(bool hasLogo READ hasLogo WRITE set_hasLogo NOTIFY disc_changed REQUIRED FINAL)
    Q_PROPERTY(QVariant logo READ logo WRITE set_logo NOTIFY disc_changed REQUIRED FINAL)  // QImage or null
    Q_PROPERTY(QVariant thumbnail READ thumbnail WRITE set_thumbnail NOTIFY thumbnail_changed REQUIRED FINAL)
    Q_PROPERTY(qreal progress READ progress WRITE set_progress NOTIFY thumbnail_changed REQUIRED FINAL)
    Q_PROPERTY(bool live READ live WRITE set_live NOTIFY shown_details_changed REQUIRED FINAL)
    Q_PROPERTY(QString duration READ duration WRITE set_duration NOTIFY shown_details_changed REQUIRED FINAL)
    Q_PROPERTY(bool favorite READ favorite WRITE set_favorite NOTIFY favorite_changed REQUIRED FINAL)
    // The heart's SVG document for the current `favorite` (the host gives the filled or the outlined one).
    Q_PROPERTY(QString favorite_icon READ favorite_icon WRITE set_favorite_icon NOTIFY favorite_icon_changed FINAL)
    // The more button's SVG document.
    Q_PROPERTY(QString more_icon READ more_icon WRITE set_more_icon NOTIFY more_icon_changed FINAL)
    Q_PROPERTY(qreal thumbnail_height READ thumbnail_height NOTIFY thumbnail_height_changed FINAL)
    // "Nouveau" where the thumbnail shows it, "EN DIRECT" or the duration, the subclass's lines, and the heart's
    // action while it shows: those that are not empty, joined by ", ".
    Q_PROPERTY(QString shown_details READ shown_details NOTIFY shown_details_changed FINAL)

public:
    QString title() const;
    QString channel() const;
    QString initial() const;
    QColor avatarColor() const;
    bool hasLogo() const;
    QVariant logo() const;
    QVariant thumbnail() const;
    qreal progress() const;
    bool live() const;
    QString duration() const;
    bool favorite() const;
    QString favorite_icon() const;
    QString more_icon() const;
    qreal thumbnail_height() const;
    QString shown_details() const;

    void set_title(const QString& value);
    void set_channel(const QString& value);
    void set_initial(const QString& value);
    void set_avatarColor(const QColor& value);
    void set_hasLogo(bool value);
    void set_logo(const QVariant& value);
    void set_thumbnail(const QVariant& value);
    void set_progress(qreal value);
    void set_live(bool value);
    void set_duration(const QString& value);
    void set_favorite(bool value);
    void set_favorite_icon(const QString& value);
    void set_more_icon(const QString& value);

signals:
    void title_changed();
    void channel_changed();
    void disc_changed();
    void thumbnail_changed();
    void favorite_changed();
    void favorite_icon_changed();
    void more_icon_changed();
    void thumbnail_height_changed();
    void shown_details_changed();
    void clicked();
    void channel_clicked();
    void favorite_clicked();
    // The more button was pressed; `at` (window pixels) is where the video's menu opens.
    void more(QPointF at);

protected:
    // `texts` (without a parent) is the subclass's texts item, which the tile takes.
    PaintedVideoTile(QQuickItem* parent, TextPicture* texts);

    // Whether the heart shows, for the current hover and `favorite`.
    virtual bool heart_shown() const = 0;
    // The subclass's lines for `shown_details`, in reading order.
    virtual QStringList shown_lines() const = 0;
    // Places the parts; the subclass calls it at its construction, the tile on every width change.
    virtual void layout() = 0;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
    // The thumbnail's ring and heart, from the hover, the focus and what `heart_shown` reads.
    void update_states();

    ThumbnailPicture& thumbnail_item() const { return *thumb_; }
    IconButtonItem& more_button() const { return *more_; }

    void componentComplete() override;

private slots:
    void accessible_press();

private:
    void clicked_at(QPointF at);
    void make_accessible();

    ThumbnailPicture* thumb_;
    TextPicture* texts_;
    IconButtonItem* more_ = nullptr;
};

}  // namespace brisquelle
