#pragma once
// Shared pieces of the page tests: video rows with generated pictures, lookups among a page's items and the
// delegates its lazy view holds.

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

#include "core/models/row_models.h"
#include "core/rows/video_item.h"
#include "fixtures/gui/gui_session.h"
#include "items/text_picture.h"
#include "window_under_test.h"

namespace brisquelle::testing {

// Row i: id "v<i>", a short title, channel "Chaîne <i>", views and a duration; `salt` changes the title only.
inline VideoItem video_row(int i, const QString& salt = QString()) {
    VideoItem row;
    row.id = QStringLiteral("v%1").arg(i);
    row.title = QStringLiteral("Vidéo %1%2").arg(i).arg(salt);
    row.channel = QStringLiteral("Chaîne %1").arg(i);
    row.initial = QStringLiteral("C");
    row.views = QStringLiteral("%1 vues").arg(i * 10);
    row.duration = QStringLiteral("12:34");
    row.details = QStringLiteral("Une description.");
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(QColor(0x30, 0x60, 0x90));
    row.thumbnail = picture;
    row.avatar_color = QColor(0x80, 0x40, 0x40);
    return row;
}

inline std::vector<VideoItem> video_rows(int count, const QString& salt = QString()) {
    std::vector<VideoItem> rows;
    for (int i = 0; i < count; ++i) rows.push_back(video_row(i, salt));
    return rows;
}

// Items named `name` below `root`, in tree order.
inline QList<QQuickItem*> below(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == name) found.append(child);
            visit(child);
        }
    };
    visit(root);
    return found;
}

inline QQuickItem* first_below(QQuickItem* root, const QString& name) {
    const auto found = below(root, name);
    return found.isEmpty() ? nullptr : found.first();
}

inline qreal num(const QObject* object, const char* property) { return object->property(property).toReal(); }

// The thumbnail of a card or a list row, which paints its overlay parts itself.
inline QQuickItem* thumbnail_of(QQuickItem* host) {
    QQuickItem* card = first_below(host, QStringLiteral("card_thumbnail"));
    return card != nullptr ? card : first_below(host, QStringLiteral("row_thumbnail"));
}
// The box where the thumbnail of `host` paints the part `box` ("live_box", "duration_box", "progress_box",
// "new_box"): a null rectangle while it paints none.
inline QRectF thumbnail_part(QQuickItem* host, const char* box) {
    QQuickItem* thumbnail = thumbnail_of(host);
    return thumbnail == nullptr ? QRectF() : thumbnail->property(box).toRectF();
}

// The text a card draws as `part` (0: title, 1: channel, 2: caption); an empty one when `host` has no card texts.
inline TextBlock card_text(QQuickItem* host, std::size_t part) {
    auto* texts = qobject_cast<TextPicture*>(first_below(host, QStringLiteral("card_texts")));
    return texts == nullptr ? TextBlock{} : texts->blocks().at(part);
}

// Where the card or row `host` draws its channel's disc, in window pixels (null without one).
inline QRectF disc_rect(QQuickItem* host) {
    auto* texts = qobject_cast<TextPicture*>(first_below(host, QStringLiteral("card_texts")));
    if (texts == nullptr) texts = qobject_cast<TextPicture*>(first_below(host, QStringLiteral("row_texts")));
    return texts == nullptr || texts->disc_box().isNull() ? QRectF() : texts->mapRectToScene(texts->disc_box());
}

// The delegate a page's lazy view holds for row `index`, null when it made none.
inline QQuickItem* cell_at(QQuickItem* view, int index) { return view_delegate(view, index); }

// The rows for which a page's lazy view holds a delegate, in model order.
inline QList<int> made_cells(QQuickItem* view) {
    QList<int> made;
    const int count = view->property("count").toInt();
    for (int i = 0; i < count; ++i)
        if (cell_at(view, i) != nullptr) made.append(i);
    return made;
}

inline QList<int> index_range(int first, int last) {
    QList<int> values;
    for (int i = first; i <= last; ++i) values.append(i);
    return values;
}

}  // namespace brisquelle::testing
