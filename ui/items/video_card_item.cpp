/*
 * Configures the thumbnail, texts and more button of a grid card and passes property values on to
 * them. The three caption setters share one path that picks the single line the texts show, while
 * the new flag is kept in the thumbnail alone. A real change through any setter ends in
 * shown_details_changed().
 */
#include "video_card_item.h"

#include <QStringList>

#include <algorithm>

#include "icon_button_item.h"
#include "thumbnail_picture.h"
#include "video_card_texts.h"

namespace brisquelle {

// The texts are created here so that the same pointer reaches both the base and texts_.
VideoCardItem::VideoCardItem(QQuickItem* parent) : VideoCardItem(parent, new VideoCardTexts) {}

VideoCardItem::VideoCardItem(QQuickItem* parent, VideoCardTexts* texts)
    : PaintedVideoTile(parent, texts), texts_(texts) {
    thumbnail_item().setObjectName(QStringLiteral("card_thumbnail"));
    texts_->setObjectName(QStringLiteral("card_texts"));
    texts_->setHeight(84);
    more_button().setObjectName(QStringLiteral("card_more"));
    more_button().setSize(QSizeF(28, 28));
    more_button().set_icon_size(18);
    layout();
}

bool VideoCardItem::is_new() const { return thumbnail_item().is_new(); }

void VideoCardItem::set_views(const QString& value) { set_caption_part(views_, value); }
void VideoCardItem::set_date_text(const QString& value) { set_caption_part(date_text_, value); }
void VideoCardItem::set_resume_text(const QString& value) { set_caption_part(resume_text_, value); }

void VideoCardItem::set_caption_part(QString& part, const QString& value) {
    if (part == value) return;
    part = value;
    // A date hides a resume label, which hides the views; with a date set, new views still emit
    // both signals although the caption stays the date.
    texts_->set_caption(!date_text_.isEmpty() ? date_text_ : !resume_text_.isEmpty() ? resume_text_ : views_);
    texts_->set_accented(!date_text_.isEmpty() || !resume_text_.isEmpty());
    emit caption_changed();
    emit shown_details_changed();
}

void VideoCardItem::set_is_new(bool value) {
    if (value == is_new()) return;
    thumbnail_item().set_is_new(value);
    emit shown_details_changed();
}

QStringList VideoCardItem::shown_lines() const { return {texts_->caption()}; }

void VideoCardItem::layout() {
    // At a width of 320 the thumbnail is 180 high, the texts start at y 192, the button stands at
    // (292, 188) and the implicit height is 284.
    const qreal thumbnail_height = width() * 9 / 16;
    thumbnail_item().setSize(QSizeF(width(), thumbnail_height));
    texts_->setPosition(QPointF(0, thumbnail_height + 12));
    texts_->setWidth(std::max(width() - 8, 1.0));
    more_button().setPosition(QPointF(width() - 28, thumbnail_height + 8));
    setImplicitHeight(thumbnail_height + 104);
}

}  // namespace brisquelle
