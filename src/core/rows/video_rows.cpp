/*
 * Builds display rows from video entries, library facts and images already at hand. Entries are
 * first paired by index with their facts, then video_item fills each row; the resume and
 * publication lists go through the same path before a small callback adds their own labels. Logos
 * come from the shared map of channel_logos.h, so rows must be built on the UI thread.
 */
#include "core/rows/video_rows.h"

#include "base/dates.h"
#include "core/rows/channel_logos.h"
#include "core/rows/labels.h"
#include "tools/youtube/counts.h"

namespace brisquelle {
namespace {

// A completed video gives 0, like one with no usable position. The duration test also keeps the
// division away from zero: 30 of 120 seconds gives 0.25.
float watch_progress(const PlaybackProgress& progress) {
    if (progress.completed || !(progress.duration > 0) || !is_known_time(progress.duration) ||
        !is_known_position(progress.position, progress.duration)) {
        return 0;
    }
    return static_cast<float>(progress.position / progress.duration);
}

// Without a library, an entry's facts are its own channel id and neutral values.
std::vector<VideoFacts> facts_of(const std::vector<VideoEntry>& entries, const LibraryConnection* db) {
    // Callers match facts to entries by index, so the result needs one element per entry, in the
    // same order.
    if (db) return read_video_facts(*db, entries);
    std::vector<VideoFacts> facts(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) facts[i].channel_id = entries[i].channel_id;
    return facts;
}

VideoItem video_item(const VideoEntry& entry, const VideoFacts& facts, const ThumbnailLookup& thumbnails) {
    const std::string& channel_id = facts.channel_id;
    VideoItem item;
    const ChannelLogoImages& logos = channel_logo_images();
    // The lookup uses the channel id from the facts, not the entry's own. A logo stored in the map
    // later does not reach a row already built, which keeps has_logo false until it is changed or
    // rebuilt.
    if (auto logo = logos.find(channel_id); logo != logos.end()) {
        item.logo = logo->second;
        item.has_logo = true;
    }
    item.progress = watch_progress(facts.progress);
    item.id = q(entry.id);
    item.title = q(entry.title);
    item.channel = q(entry.channel);
    item.duration = q(entry.duration);
    item.views = q(entry.views);
    item.details = q(entry.secondary);
    item.live = entry.live;
    item.channel_id = q(channel_id);
    // With an empty lookup the thumbnail stays a null image.
    if (thumbnails) item.thumbnail = thumbnails(entry.id);
    item.favorite = facts.favorite;
    item.subscribed = facts.subscribed;
    // Reads the channel text set above, so it has to come after that assignment.
    item.initial = capitalize_first(item.channel);
    // Hashes the entry's UTF-8 bytes untrimmed, so the same name gives the same colour in every
    // list.
    item.avatar_color = avatar_colour(entry.channel);
    return item;
}

// One ResumeItem per record, in order: the video of its `entry`, then what `label` adds from the record.
template <class Record, class Label>
std::vector<ResumeItem> resume_items(const std::vector<Record>& records, const ThumbnailLookup& thumbnails,
                                     const LibraryConnection* db, Label label) {
    std::vector<VideoEntry> entries;
    entries.reserve(records.size());
    for (const Record& record : records) entries.push_back(record.entry);
    // Converts all the entries in one call, so the facts are obtained once for the whole list
    // rather than per record.
    std::vector<VideoItem> videos = video_items_from_entries(entries, thumbnails, db);
    std::vector<ResumeItem> rows(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        rows[i].video = std::move(videos[i]);
        // Runs after the video is in place and receives the record of the same index; fields it
        // leaves alone keep their defaults.
        label(records[i], rows[i]);
    }
    return rows;
}

}  // namespace

VideoItem video_item_from_entry(const VideoEntry& entry, const ThumbnailLookup& thumbnails,
                                const LibraryConnection* db) {
    // The temporary facts vector lives until the full expression ends, so the reference from
    // front() is valid throughout video_item, which returns its row by value.
    return video_item(entry, facts_of({entry}, db).front(), thumbnails);
}

std::vector<VideoItem> video_items_from_entries(const std::vector<VideoEntry>& entries,
                                                const ThumbnailLookup& thumbnails, const LibraryConnection* db) {
    return video_items_with_facts(entries, facts_of(entries, db), thumbnails);
}

// `facts` must hold at least as many elements as `entries`, in matching order, since it is indexed
// without a check.
std::vector<VideoItem> video_items_with_facts(const std::vector<VideoEntry>& entries,
                                              const std::vector<VideoFacts>& facts, const ThumbnailLookup& thumbnails) {
    std::vector<VideoItem> rows;
    rows.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) rows.push_back(video_item(entries[i], facts[i], thumbnails));
    return rows;
}

// Sets only the resume text; date_label stays empty and is_new false.
std::vector<ResumeItem> resume_label(const std::vector<HistoryEntry>& history, const ThumbnailLookup& thumbnails,
                                     const LibraryConnection* db) {
    return resume_items(history, thumbnails, db, [](const HistoryEntry& watched, ResumeItem& row) {
        row.resume_label = q(resume_label_text(watched.position, watched.duration, watched.completed));
    });
}

// The counterpart for publications: the day text and the new mark are set, and resume_label stays
// empty.
std::vector<ResumeItem> feed_item_rows(const std::vector<FeedRow>& feed, const ThumbnailLookup& thumbnails,
                                       const LibraryConnection* db) {
    return resume_items(feed, thumbnails, db, [](const FeedRow& published, ResumeItem& row) {
        row.date_label = q(format_day_date(published.published));
        row.is_new = published.is_new;
    });
}

}  // namespace brisquelle
