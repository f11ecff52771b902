/*
 * Turns yt-dlp's flat-playlist JSON into VideoEntry values. parse_search_results parses the
 * document, then draws entries through next_video_entry, which passes over items without a valid
 * id, so a bad item costs only itself and not the list. Fields are read through the json_fields
 * look-ups, so one of the wrong kind counts as absent and an optional one never rejects its entry.
 */
#include "tools/youtube/search.h"


#include <fmt/format.h>

#include "base/ids.h"
#include "tools/youtube/counts.h"
#include "tools/youtube/json_fields.h"
#include "base/text.h"

namespace brisquelle {
namespace {

using json = nlohmann::json;

std::optional<VideoEntry> read_entry(const json& value) {
    // An item that is not an object, such as null, is read as an empty one and then rejected for
    // its absent id. The reference stays valid because empty_object returns a static.
    const json& item = value.is_object() ? value : empty_object();
    std::optional<std::string_view> id = text_field(item, "id");
    if (!id || !is_video_id(*id)) return std::nullopt;

    VideoEntry entry;
    const std::optional<std::string_view> live_status = text_field(item, "live_status");
    // Only the text "is_live" settles the matter here; with any other status, or none, the boolean
    // is_live decides.
    if (live_status && *live_status == "is_live") {
        entry.live = true;
    } else if (const json* is_live = field(item, "is_live"); is_live && is_live->is_boolean()) {
        entry.live = is_live->get<bool>();
    }
    if (const json* duration = field(item, "duration")) entry.duration = format_duration_label(*duration);
    // Needs entry.live settled above. A live entry shows its current audience and does not fall
    // back to view_count when that number is absent.
    if (entry.live) {
        if (auto viewers = number_field(item, "concurrent_view_count")) entry.views = format_audience_count(*viewers);
    } else if (auto views = number_field(item, "view_count")) {
        entry.views = format_view_count(*views);
    }
    if (auto description = text_field(item, "description")) {
        entry.secondary = outside_text(*description, kSearchSecondaryMaxCharacters);
    }
    entry.id = std::string(*id);
    const std::optional<std::string_view> title = text_field(item, "title");
    entry.title = title ? outside_text(*title, kVideoTitleMaxCharacters) : std::string("Sans titre");
    // Presence decides, not content: uploader is consulted only when channel is absent or not
    // text.
    if (auto channel = text_field(item, "channel")) {
        entry.channel = outside_text(*channel, kChannelNameMaxCharacters);
    } else if (auto uploader = text_field(item, "uploader")) {
        entry.channel = outside_text(*uploader, kChannelNameMaxCharacters);
    }
    if (const json* thumbnails = field(item, "thumbnails")) entry.thumbnail = choose_thumbnail(*thumbnails);
    if (auto channel_id = text_field(item, "channel_id")) entry.channel_id = std::string(*channel_id);
    return entry;
}

// Width of a thumbnail that may be chosen by its width: an https address and a JSON integer width of at least 0.
std::optional<std::uint64_t> usable_width(const json& thumbnail) {
    const std::optional<std::string_view> url = text_field(thumbnail, "url");
    if (!url || !url->starts_with("https://")) return std::nullopt;
    return non_negative_integer(field(thumbnail, "width"));
}

}  // namespace

std::string format_duration_label(const json& duration) {
    if (!duration.is_number() || !is_known_time(duration.get<double>())) return {};
    const std::uint64_t s = whole_count(duration.get<double>());
    // Only the leading unit goes unpadded: 65 gives "1:05", while 3725 gives 1 hour, 125 / 60 = 2
    // minutes and 5 seconds, "1:02:05".
    if (s < 3600) return fmt::format("{}:{:02}", s / 60, s % 60);
    return fmt::format("{}:{:02}:{:02}", s / 3600, (s % 3600) / 60, s % 60);
}

std::string choose_thumbnail(const json& thumbnails) {
    if (!thumbnails.is_array() || thumbnails.empty()) return {};
    const json* chosen = nullptr;
    std::uint64_t chosen_width = 0;
    for (const json& thumbnail : thumbnails) {  // widest from 320 to 640, the last of equals
        const auto width = usable_width(thumbnail);
        // The >= lets a later equal replace an earlier one: widths 320, 640, 640, 1280 select the
        // third item.
        if (width && *width >= 320 && *width <= 640 && (!chosen || *width >= chosen_width)) {
            chosen = &thumbnail;
            chosen_width = *width;
        }
    }
    // Runs only when no width fell within 320 to 640: 168, 720, 1280 select 720. The strict <
    // keeps the first of equals.
    if (!chosen) {
        for (const json& thumbnail : thumbnails) {  // narrowest above 640, the first of equals
            const auto width = usable_width(thumbnail);
            if (width && *width > 640 && (!chosen || *width < chosen_width)) {
                chosen = &thumbnail;
                chosen_width = *width;
            }
        }
    }
    // Reached when the usable widths are all below 320 or there are none; the last item is then
    // taken whatever its width. back() is valid because an empty list returned at the top.
    if (!chosen) chosen = &thumbnails.back();
    const std::optional<std::string_view> url = text_field(*chosen, "url");
    return url ? std::string(*url) : std::string();
}

std::optional<VideoEntry> next_video_entry(json::const_iterator& position, json::const_iterator end) {
    while (position != end) {
        std::optional<VideoEntry> entry = read_entry(*position);
        // Advanced before the return, so the next call resumes after this entry; otherwise the
        // caller's loop would receive the same one forever.
        ++position;
        if (entry) return entry;
    }
    return std::nullopt;
}

Result<std::vector<VideoEntry>> parse_search_results(std::string_view bytes) {
    const std::optional<json> document = parse_json_document(bytes);
    if (!document) return error("Réponse YouTube invalide");
    const json* entries = field(*document, "entries");
    if (!entries || !entries->is_array()) return error("Aucun résultat exploitable");

    std::vector<VideoEntry> videos;
    // An upper bound, since items without a valid id are skipped.
    videos.reserve(entries->size());
    auto position = entries->cbegin();
    while (auto entry = next_video_entry(position, entries->cend())) videos.push_back(std::move(*entry));
    // Also covers a list that had items but none with a valid id.
    if (videos.empty()) return error("Aucune vidéo trouvée pour cette recherche.");
    return videos;
}

}  // namespace brisquelle
