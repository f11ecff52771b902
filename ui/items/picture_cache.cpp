/*
 * Keeps finished pictures in a list ordered by last use, with a hash from key to list position. A
 * hit moves its entry to the front; an insert first clears entries whose source has no other
 * holder, then trims from the back to the byte budget.
 */
#include "picture_cache.h"

#include "window_textures.h"

namespace brisquelle {

const QImage* PictureCache::find(const QByteArray& key) {
    const auto found = index_.constFind(key);
    if (found == index_.cend()) return nullptr;
    // Splicing moves the node without invalidating iterators, so the index stays right.
    order_.splice(order_.begin(), order_, found.value());
    return &order_.front().picture;
}

QImage PictureCache::insert(const QByteArray& key, QImage picture, QImage source) {
    ++made_;
    const auto drop = [&](std::list<Entry>::iterator entry) {
        bytes_ -= entry->picture.sizeInBytes();
        index_.remove(entry->key);
        // The texture is found by the picture's cacheKey, so this comes before the erase.
        forget_picture_texture(entry->picture.cacheKey());
        return order_.erase(entry);
    };
    for (auto entry = order_.begin(); entry != order_.end();)
        entry = !entry->source.isNull() && entry->source.isDetached() ? drop(entry) : std::next(entry);
    order_.push_front(Entry{key, picture, std::move(source)});
    // The key must not be indexed yet: overwriting it would leave the older entry in the list
    // without an index.
    index_.insert(key, order_.begin());
    bytes_ += picture.sizeInBytes();
    // The newest picture stays even when it alone is over the budget.
    while (bytes_ > budget_ && order_.size() > 1) drop(std::prev(order_.end()));
    return picture;
}

PictureCache& picture_cache() {
    static PictureCache cache(qsizetype(24) << 20);
    return cache;
}

QImage transparent_picture(QSize pixels, qreal ratio) {
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    // A new QImage has uninitialised pixels.
    picture.fill(Qt::transparent);
    return picture;
}

void prepare_painter(QPainter& painter, QPointF origin) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture's ratio already scales the painter to item pixels.
    painter.translate(-origin);
}

}  // namespace brisquelle
