#include "core/rows/video_rows.h"

#include "base/dates.h"
#include "core/rows/channel_logos.h"
#include "core/rows/labels.h"

namespace brisquelle {
namespace {

float watch_progress(const LibraryConnection* db, const std::string& video_id) {
    if (!db) return 0;
    Result<PlaybackProgress> progress = read_playback_progress(*db, video_id);
    if (!progress || progress->completed || !(progress->duration > 0)) return 0;
    return static_cast<float>(progress->position / progress->duration);
}

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

VideoItem video_item_from_entry(const VideoEntry& entry, const ThumbnailLookup& thumbnails,
                                const LibraryConnection* db) {
    const std::string channel_id = db ? video_channel_id(*db, entry) : entry.channel_id;
    VideoItem item;
    const ChannelLogoImages& logos = channel_logo_images();
    if (auto logo = logos.find(channel_id); logo != logos.end()) {
        item.logo = logo->second;
        item.has_logo = true;
    }
    item.progress = watch_progress(db, entry.id);
    item.id = text(entry.id);
    item.title = text(entry.title);
    item.channel = text(entry.channel);
    item.duration = text(entry.duration);
    item.views = text(entry.views);
    item.details = text(entry.secondary);
    item.live = entry.live;
    item.channel_id = text(channel_id);
    if (thumbnails) item.thumbnail = thumbnails(entry.id);
    if (db) {
        Result<bool> favourite = favorite_exists(*db, entry.id);
        item.favorite = favourite && *favourite;
        Result<bool> subscribed = subscription_exists(*db, channel_id);
        item.subscribed = subscribed && *subscribed;
    }
    item.initial = capitalize_first(item.channel);
    item.avatar_color = avatar_colour(entry.channel);
    return item;
}

std::vector<VideoItem> video_items_from_entries(const std::vector<VideoEntry>& entries,
                                                const ThumbnailLookup& thumbnails, const LibraryConnection* db) {
    std::vector<VideoItem> rows;
    rows.reserve(entries.size());
    for (const VideoEntry& entry : entries) rows.push_back(video_item_from_entry(entry, thumbnails, db));
    return rows;
}

std::vector<ResumeItem> resume_label(const std::vector<HistoryEntry>& history, const ThumbnailLookup& thumbnails,
                                     const LibraryConnection* db) {
    std::vector<ResumeItem> rows;
    rows.reserve(history.size());
    for (const HistoryEntry& watched : history) {
        ResumeItem row;
        row.resume_label = text(resume_label_text(watched.position, watched.duration, watched.completed));
        row.video = video_item_from_entry(watched.entry, thumbnails, db);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<ResumeItem> feed_item_rows(const std::vector<FeedRow>& feed, const ThumbnailLookup& thumbnails,
                                       const LibraryConnection* db) {
    std::vector<ResumeItem> rows;
    rows.reserve(feed.size());
    for (const FeedRow& published : feed) {
        ResumeItem row;
        row.date_label = text(format_day_date(published.published));
        row.video = video_item_from_entry(published.entry, thumbnails, db);
        row.is_new = published.is_new;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace brisquelle
