/*
 * Configures the parts of a list row and keeps the views, details and form in step with its texts
 * item. The texts hold the views and details themselves, and also decide from their form and
 * height whether the details show. Changes of form or thumbnail width therefore go through
 * layout(), which resizes the texts and reports when that decision flips.
 */
#include "video_row_item.h"

#include <QStringList>

#include <algorithm>

#include "icon_button_item.h"
#include "thumbnail_picture.h"
#include "video_row_texts.h"

namespace brisquelle {

VideoRowItem::VideoRowItem(QQuickItem* parent) : VideoRowItem(parent, new VideoRowTexts) {}

VideoRowItem::VideoRowItem(QQuickItem* parent, VideoRowTexts* texts) : PaintedVideoTile(parent, texts), texts_(texts) {
    thumbnail_item().setObjectName(QStringLiteral("row_thumbnail"));
    texts_->setObjectName(QStringLiteral("row_texts"));
    more_button().setObjectName(QStringLiteral("row_more"));
    more_button().setSize(QSizeF(32, 32));
    more_button().set_icon_size(20);
    layout();
}

QString VideoRowItem::views() const { return texts_->views(); }
QString VideoRowItem::details() const { return texts_->details(); }

void VideoRowItem::set_views(const QString& value) {
    if (value == views()) return;
    texts_->set_views(value);
    emit lines_changed();
    emit shown_details_changed();
}
void VideoRowItem::set_details(const QString& value) {
    if (value == details()) return;
    texts_->set_details(value);
    emit lines_changed();
    emit shown_details_changed();
}
void VideoRowItem::set_compact(bool value) {
    if (value == compact_) return;
    compact_ = value;
    // The texts take the new form before layout() reads details_shown(), so layout() sees no flip
    // from the form itself; the signal at the end reports it. heart_shown() depends on the form
    // too, hence update_states().
    texts_->set_compact(value);
    layout();
    update_states();
    emit compact_changed();
    emit shown_details_changed();
}
void VideoRowItem::set_thumbnail_width(qreal value) {
    if (value == thumbnail_width_) return;
    thumbnail_width_ = value;
    layout();
    emit thumbnail_width_changed();
}

bool VideoRowItem::heart_shown() const { return !compact_ && (hovered() || favorite()); }

QStringList VideoRowItem::shown_lines() const {
    // Hidden details give an empty second entry, so the list keeps two entries.
    return {views(), texts_->details_shown() ? details() : QString()};
}

void VideoRowItem::layout() {
    const qreal thumbnail_height = thumbnail_width_ * 9 / 16;
    const qreal text_x = thumbnail_width_ + (compact_ ? 8 : 16);
    // Read before the resize to compare with the value after it: widening the thumbnail from 256
    // to 272 raises the height from 144 to 153, past the 150 the details need.
    const bool details_shown = texts_->details_shown();
    thumbnail_item().setSize(QSizeF(thumbnail_width_, thumbnail_height));
    texts_->setPosition(QPointF(text_x, 0));
    texts_->setSize(QSizeF(std::max(width() - text_x - 32, 1.0), thumbnail_height));
    more_button().setPosition(QPointF(width() - 32, -2));
    if (texts_->details_shown() != details_shown) emit shown_details_changed();
}

}  // namespace brisquelle
