/*
 * Builds the Atom text that the feed tests parse or serve. numbered_entries makes a regular series
 * of entries, dated through rfc3339, which a test may alter before feed_document turns them into
 * one XML string. Nothing is escaped or validated on the way, so a test can put raw markup or a
 * bad value into a field.
 */
#include "feed_text.h"

#include <fmt/format.h>

#include "base/dates.h"

namespace channel_tests {

std::string rfc3339(std::int64_t unix_seconds) {
    // 1714557600 gives day 19844 and a rest of 36000 s, which is 10:00:00. Division truncates
    // toward zero, so a time before 1970 would give a negative rest.
    const brisquelle::CivilDate date = brisquelle::civil_from_days(unix_seconds / 86400);
    const std::int64_t in_day = unix_seconds % 86400;
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", date.year, date.month, date.day, in_day / 3600,
                       in_day % 3600 / 60, in_day % 60);
}

std::vector<FeedEntry> numbered_entries(int count, const std::string& prefix, std::int64_t newest) {
    std::vector<FeedEntry> entries;
    for (int i = 0; i < count; ++i) {
        FeedEntry entry;
        // The index fills what the prefix leaves of 11 bytes: "r0x" and 7 give "r0x00000007". The
        // subtraction is unsigned, so the prefix must be shorter than 11.
        entry.video_id = fmt::format("{}{:0{}}", prefix, i, 11 - prefix.size());
        entry.published = rfc3339(newest - std::int64_t{i} * 3600);
        entry.title = fmt::format("Vidéo {}", i);
        entries.push_back(entry);
    }
    return entries;
}

std::string feed_document(const std::vector<FeedEntry>& entries, const std::string& feed_channel,
                          const std::string& head) {
    std::string xml = head;
    xml += "<feed xmlns:yt=\"http://www.youtube.com/xml/schemas/2015\" xmlns:media=\"http://search.yahoo.com/mrss/\" "
           "xmlns=\"http://www.w3.org/2005/Atom\">"
           "<link rel=\"self\" href=\"https://www.youtube.com/feeds/videos.xml?channel_id=x\"/>";
    // An empty feed_channel still writes both elements, only without an id in them.
    xml += fmt::format("<id>yt:channel:{0}</id><yt:channelId>{0}</yt:channelId><title>Nom</title>", feed_channel);
    for (const FeedEntry& entry : entries) {
        xml += fmt::format(
            "<entry><id>yt:video:{0}</id><yt:videoId>{0}</yt:videoId><yt:channelId>{1}</yt:channelId>"
            "<title>{2}</title><published>{3}</published><media:group><media:title>{2}</media:title>"
            "<media:community><media:statistics views=\"12345\"/></media:community></media:group>{4}</entry>",
            entry.video_id, entry.channel_id, entry.title, entry.published, entry.extra);
    }
    xml += "</feed>";
    return xml;
}

}  // namespace channel_tests
