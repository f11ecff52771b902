/*
 * Joins a thumbnail, a texts item and a more button into one tile that acts as a single button.
 * Roles pass through the setters to the part that draws them and are read back from there, so the
 * tile keeps no second copy. Hover, focus and the favourite state meet in update_states(), which
 * sets the ring and the heart. Pointer, keyboard and assistive presses end in the same clicked()
 * signal, and the accessible objects follow the tile's change signals.
 */
#include "painted_video_tile.h"

#include <QQmlContext>
#include <QStringList>

#include "accessible_on_demand.h"
#include "icon_button_item.h"
#include "text_picture.h"
#include "thumbnail_picture.h"

namespace brisquelle {

// `texts` must not be null. It gets two parents: the QObject parent owns it, the parent item makes
// it visible. Neither layout() nor update_states() may be called here, as both reach pure virtual
// methods that the subclass does not provide until its own constructor runs.
PaintedVideoTile::PaintedVideoTile(QQuickItem* parent, TextPicture* texts)
    : VideoTileItem(parent), thumb_(new ThumbnailPicture(this)), texts_(texts) {
    texts_->setParent(this);
    texts_->setParentItem(this);
    more_ = new IconButtonItem(this);
    // The video's menu opens under the button.
    connect(more_, &IconButtonItem::clicked, this,
            [this] { emit more(more_->mapToScene(QPointF(0, more_->height()))); });
    connect(thumb_, &ThumbnailPicture::favorite_clicked, this, &PaintedVideoTile::favorite_clicked);
    connect(thumb_, &QQuickItem::heightChanged, this, &PaintedVideoTile::thumbnail_height_changed);
    connect(this, &VideoTileItem::hovered_changed, this, &PaintedVideoTile::update_states);
    connect(this, &QQuickItem::activeFocusChanged, this, &PaintedVideoTile::update_states);
    connect(this, &VideoTileItem::pointer_clicked, this, &PaintedVideoTile::clicked_at);
    connect(this, &VideoTileItem::key_activated, this, &PaintedVideoTile::clicked);
}

QString PaintedVideoTile::title() const { return texts_->title(); }
QString PaintedVideoTile::channel() const { return texts_->channel(); }
QString PaintedVideoTile::initial() const { return texts_->initial(); }
QColor PaintedVideoTile::avatarColor() const { return texts_->disc_color(); }
bool PaintedVideoTile::hasLogo() const { return texts_->has_logo(); }
QVariant PaintedVideoTile::logo() const { return texts_->logo(); }
QVariant PaintedVideoTile::thumbnail() const { return thumb_->image(); }
qreal PaintedVideoTile::progress() const { return thumb_->progress(); }
bool PaintedVideoTile::live() const { return thumb_->live(); }
QString PaintedVideoTile::duration() const { return thumb_->duration(); }
bool PaintedVideoTile::favorite() const { return thumb_->favorite(); }
QString PaintedVideoTile::favorite_icon() const { return thumb_->favorite_icon(); }
QString PaintedVideoTile::more_icon() const { return more_->icon(); }
qreal PaintedVideoTile::thumbnail_height() const { return thumb_->height(); }

// Absent parts are put in as empty strings and removed before joining, which keeps the order fixed
// and leaves no stray commas. A new video of 12:34 with one line "A" and an unset heart showing
// reads "Nouveau, 12:34, A, Ajouter aux favoris". Live takes the place of the duration.
QString PaintedVideoTile::shown_details() const {
    QStringList parts{thumb_->is_new() ? QStringLiteral("Nouveau") : QString(),
                      live() ? QStringLiteral("EN DIRECT") : duration()};
    parts << shown_lines();
    if (thumb_->show_favorite())
        parts << (favorite() ? QStringLiteral("Retirer des favoris") : QStringLiteral("Ajouter aux favoris"));
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

// Each setter hands the role to the part that draws it, and reports a change only when there is one.
void PaintedVideoTile::set_title(const QString& value) {
    if (value == title()) return;
    texts_->set_title(value);
    emit title_changed();
}
void PaintedVideoTile::set_channel(const QString& value) {
    if (value == channel()) return;
    texts_->set_channel(value);
    emit channel_changed();
}
void PaintedVideoTile::set_initial(const QString& value) {
    if (value == initial()) return;
    texts_->set_initial(value);
    emit disc_changed();
}
void PaintedVideoTile::set_avatarColor(const QColor& value) {
    if (value == avatarColor()) return;
    texts_->set_disc_color(value);
    emit disc_changed();
}
void PaintedVideoTile::set_hasLogo(bool value) {
    if (value == hasLogo()) return;
    texts_->set_has_logo(value);
    emit disc_changed();
}
// Passed on and reported at every call, without a comparison, as is the thumbnail below.
void PaintedVideoTile::set_logo(const QVariant& value) {
    texts_->set_logo(value);
    emit disc_changed();
}
void PaintedVideoTile::set_thumbnail(const QVariant& value) {
    thumb_->set_image(value);
    emit thumbnail_changed();
}
void PaintedVideoTile::set_progress(qreal value) {
    if (value == progress()) return;
    thumb_->set_progress(value);
    emit thumbnail_changed();
}
void PaintedVideoTile::set_live(bool value) {
    if (value == live()) return;
    thumb_->set_live(value);
    emit shown_details_changed();
}
void PaintedVideoTile::set_duration(const QString& value) {
    if (value == duration()) return;
    thumb_->set_duration(value);
    emit shown_details_changed();
}
// The thumbnail gets the value first because heart_shown(), called through update_states(), may
// read it back. The details are reported even when the heart stays visible, since its action
// changes between adding and removing.
void PaintedVideoTile::set_favorite(bool value) {
    if (value == favorite()) return;
    thumb_->set_favorite(value);
    update_states();
    emit favorite_changed();
    emit shown_details_changed();
}
void PaintedVideoTile::set_favorite_icon(const QString& value) {
    if (value == favorite_icon()) return;
    thumb_->set_favorite_icon(value);
    emit favorite_icon_changed();
}

void PaintedVideoTile::set_more_icon(const QString& value) {
    if (value == more_icon()) return;
    more_->set_icon(value);
    emit more_icon_changed();
}

void PaintedVideoTile::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    VideoTileItem::geometryChange(new_geometry, old_geometry);
    // A change of height alone runs no layout, so layout() can set the tile's height without
    // starting itself again.
    if (new_geometry.width() != old_geometry.width()) layout();
}

void PaintedVideoTile::componentComplete() {
    VideoTileItem::componentComplete();
    when_accessible(this, &PaintedVideoTile::make_accessible);
}

// Each half is skipped when no accessible object comes back. The lambdas run once to fill in the
// current texts and then on every change; with `face` as the connection's context, they stop when
// it is destroyed.
void PaintedVideoTile::make_accessible() {
    QQmlContext* context = qmlContext(this);
    if (QObject* face = make_accessible_button(*this, context)) {
        const auto name = [this, face] { face->setProperty("name", title() + QStringLiteral(" — ") + channel()); };
        const auto description = [this, face] { face->setProperty("description", shown_details()); };
        name();
        description();
        connect(this, &PaintedVideoTile::title_changed, face, name);
        connect(this, &PaintedVideoTile::channel_changed, face, name);
        connect(this, &PaintedVideoTile::shown_details_changed, face, description);
        // `face` is known here only as a QObject, so its signal is connected by name, which needs
        // accessible_press() to be a slot.
        connect(face, SIGNAL(pressAction()), this, SLOT(accessible_press()));
    }
    if (QObject* face = make_accessible_button(*more_, context)) {
        const auto name = [this, face] { face->setProperty("name", QStringLiteral("Actions pour ") + title()); };
        name();
        connect(this, &PaintedVideoTile::title_changed, face, name);
        // Forwarding to the button's own signal opens the menu at the same place as a pointer
        // click.
        connect(face, SIGNAL(pressAction()), more_, SIGNAL(clicked()));
    }
}

void PaintedVideoTile::accessible_press() {
    if (!disabled()) emit clicked();
}

void PaintedVideoTile::update_states() {
    thumb_->set_highlighted(hovered() || hasActiveFocus());
    const bool heart = heart_shown();
    // The ring is set every time, but the details are reported only when the heart appears or
    // goes, as the ring is not part of them.
    if (heart == thumb_->show_favorite()) return;
    thumb_->set_show_favorite(heart);
    emit shown_details_changed();
}

void PaintedVideoTile::clicked_at(QPointF at) {
    // The disc is tested first, in the texts item's coordinates, so it works on a disabled tile
    // too and does not take the focus.
    if (texts_->on_disc(mapToItem(texts_, at))) {
        emit channel_clicked();
    } else if (!disabled()) {
        // The focus moves before the signal, so that a handler of clicked() already finds it on
        // the tile.
        forceActiveFocus(Qt::MouseFocusReason);
        emit clicked();
    }
}

}  // namespace brisquelle
