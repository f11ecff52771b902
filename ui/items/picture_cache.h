#pragma once
// PictureCache: the pictures that the window's items draw, rasterised once per distinct content and kept for every
// item that shows the same one (a list draws one placeholder, one ring, one duration badge and one more-button
// icon per row). A picture is found by a key naming everything it depends on; the cache is bounded by the bytes it
// holds and drops the least recently used first; a picture drawn from an outside image (a video's thumbnail) goes
// as well once nothing else holds that image. An item keeps its own share of what it shows, so a dropped picture
// is freed once nothing shows it, and its texture leaves the window's shelf. UI thread.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSize>

#include <list>
#include <utility>

namespace brisquelle {

class PictureCache {
public:
    explicit PictureCache(qsizetype budget_bytes) : budget_(budget_bytes) {}

    // The picture under `key`; `make()` rasterises it when it is not kept.
    template <class Make>
    QImage get(const QByteArray& key, Make&& make) {
        if (const QImage* kept = find(key)) return *kept;
        return insert(key, std::forward<Make>(make)(), QImage());
    }
    // The same for a picture drawn from `source`, whose cacheKey the key names: once nothing but the cache holds
    // `source` any more, no one can ask for the picture again, and both go at the next insert.
    template <class Make>
    QImage get(const QByteArray& key, const QImage& source, Make&& make) {
        if (const QImage* kept = find(key)) return *kept;
        return insert(key, std::forward<Make>(make)(), source);
    }

    qsizetype bytes() const { return bytes_; }
    qsizetype count() const { return qsizetype(order_.size()); }
    // How many pictures were rasterised since the start.
    qint64 made() const { return made_; }

private:
    const QImage* find(const QByteArray& key);
    QImage insert(const QByteArray& key, QImage picture, QImage source);

    struct Entry {
        QByteArray key;
        QImage picture;
        QImage source;  // null for a picture drawn from nothing outside
    };
    qsizetype budget_;
    qsizetype bytes_ = 0;
    qint64 made_ = 0;
    std::list<Entry> order_;  // most recently used first
    QHash<QByteArray, std::list<Entry>::iterator> index_;
};

// The window's pictures: 24 MiB, some fifty thumbnails of a large list with their own images besides every shared
// part. What the window shows is held by its items: the cache only keeps what was shown for when it shows again.
PictureCache& picture_cache();

// A key from its kind and its parts: each number in its own bytes and each text after its length, every part after
// a mark of its type, so that two different lists of parts never make the same key. Numbers are not formatted: a
// list draws a few pictures per row and makes their keys on every row.
class PictureKey {
public:
    explicit PictureKey(const char* kind) : bytes_(kind) {
        bytes_.reserve(96);
        bytes_ += '\0';
    }
    PictureKey& operator<<(qreal value) { return fixed('d', value); }
    PictureKey& operator<<(int value) { return fixed('i', qint64(value)); }
    PictureKey& operator<<(qint64 value) { return fixed('i', value); }
    PictureKey& operator<<(bool value) { return fixed('b', char(value)); }
    PictureKey& operator<<(QSize value) { return *this << value.width() << value.height(); }
    PictureKey& operator<<(const QString& value) {
        fixed('s', qint64(value.size()));
        bytes_.append(reinterpret_cast<const char*>(value.constData()), value.size() * qsizetype(sizeof(QChar)));
        return *this;
    }
    const QByteArray& bytes() const { return bytes_; }

private:
    template <class T>
    PictureKey& fixed(char mark, T value) {
        bytes_ += mark;
        bytes_.append(reinterpret_cast<const char*>(&value), qsizetype(sizeof value));
        return *this;
    }
    QByteArray bytes_;
};

// A transparent picture of `pixels` at `ratio` device pixels per item pixel, and an antialiased painter on it in
// item coordinates, the picture's top-left corner at `origin` of the item (whole device pixels).
QImage transparent_picture(QSize pixels, qreal ratio);
void prepare_painter(QPainter& painter, QPointF origin = {});

}  // namespace brisquelle
