/*
 * The parsed JSON answer is turned into one StreamInfo: the video and audio entries are chosen
 * first, then their headers, addresses and labels are read through small checking helpers. Bad
 * addresses, invalid header values, missing audio or a height other than the one asked for fail
 * the whole read, while a missing label or trace value just stays empty or null. Headers from the
 * root, the video and the audio are merged in that order into one list.
 */
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "tools/youtube/counts.h"
#include "tools/youtube/extraction.h"
#include "tools/youtube/json_fields.h"
#include "base/text.h"

namespace brisquelle {
namespace {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// A missing codec is neither "none" nor a codec: both this test and is_text_none are false for it,
// so each caller decides what an unknown codec means.
bool is_text_other_than_none(const json& format, std::string_view key) {
    const auto value = text_field(format, key);
    return value && *value != "none";
}

bool is_text_none(const json& format, std::string_view key) {
    const auto value = text_field(format, key);
    return value && *value == "none";
}

// U+0000 to U+001F, U+007F and U+0080 to U+009F (two bytes C2 80..C2 9F in UTF-8).
bool has_control_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return true;
        // In valid UTF-8 the byte C2 occurs only as the first of two bytes, so looking at the next
        // byte is enough: C2 85 is a control character, C2 A0 is not.
        if (byte == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

// Refusing ':' and spaces keeps a name from running into the ": " that merge_http_headers puts
// after it.
bool is_header_name(std::string_view key) {
    if (key.empty()) return false;
    for (char c : key) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
    }
    return true;
}

// Folds ASCII letters only, which is enough because header names have been limited to ASCII before
// they are used as a prefix.
bool starts_with_ignoring_case(std::string_view line, std::string_view prefix) {
    if (line.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(line[i]) != lower(prefix[i])) return false;
    }
    return true;
}

// An empty text passes; only the length and the characters are checked.
bool is_format_word(std::string_view text) {
    if (text.size() > 96) return false;
    for (char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '+' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// Drops NaN and infinities, so later comparisons and the maximum in announced_start work on
// ordinary numbers.
std::optional<double> finite_number(const json& value, std::string_view key) {
    const std::optional<double> number = number_field(value, key);
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return number;
}

// Returns the first match as a pointer into the JSON document, which must therefore outlive it.
// Null means that no entry names a video codec.
const json* find_video_source(const json& requested) {
    if (!requested.is_array()) return nullptr;
    for (const json& format : requested) {
        if (is_text_other_than_none(format, "vcodec")) return &format;
    }
    return nullptr;
}

const json* find_audio_source(const json& requested, bool live) {
    if (!requested.is_array()) return nullptr;
    for (const json& format : requested) {
        // An entry that does not say "none" for its video codec may carry pictures, so it is not
        // taken as a separate audio track.
        if (!is_text_none(format, "vcodec")) continue;
        if (is_text_other_than_none(format, "acodec")) return &format;
        // A live's HLS audio rendition may come without a codec name.
        const json* acodec = field(format, "acodec");
        // The weaker evidence, an HLS protocol, is accepted only for a live and only when the
        // codec is not a text. An explicit "none" is still refused.
        if (live && !(acodec && acodec->is_string())) {
            const auto protocol = text_field(format, "protocol");
            if (protocol && (*protocol == "m3u8" || *protocol == "m3u8_native")) return &format;
        }
    }
    return nullptr;
}

std::vector<std::string> offered_qualities(const json& root) {
    std::vector<std::string> qualities{"Auto"};
    const json* formats = field(root, "formats");
    // The outer loop runs over the heights, so the list comes out in ascending order whatever the
    // order of the formats. The break after a match lists a height once even when several formats
    // share it.
    for (std::uint64_t height : {360u, 480u, 720u, 1080u}) {
        if (!formats || !formats->is_array()) break;
        for (const json& format : *formats) {
            if (non_negative_integer(field(format, "height")) == height && is_text_other_than_none(format, "vcodec")) {
                qualities.push_back(fmt::format("{}p", height));
                break;
            }
        }
    }
    return qualities;
}

std::optional<double> announced_start(const json& video, const json* audio) {
    const std::optional<double> video_start = finite_number(video, "available_at");
    const std::optional<double> audio_start = audio ? finite_number(*audio, "available_at") : std::nullopt;
    // Playback needs both tracks, so the later start counts: 100 for the video and 103 for the
    // audio gives 103. If just one is announced, it is used alone.
    if (video_start && audio_start) return std::max(*video_start, *audio_start);
    return video_start ? video_start : audio_start;
}

// The views label: the audience of a live, else the views.
std::string views_label(const json& root) {
    const auto live_status = text_field(root, "live_status");
    if (live_status && *live_status == "is_live") {
        // A live without an audience count gets an empty label; it does not fall back to the view
        // count.
        if (auto viewers = number_field(root, "concurrent_view_count")) return format_audience_count(*viewers);
    } else if (auto count = number_field(root, "view_count")) {
        return format_view_count(*count);
    }
    return {};
}

}  // namespace

Result<std::string> check_stream_url(const json& value) {
    if (!value.is_string()) return error("Adresse du flux absente");
    const std::string& url = value.get_ref<const std::string&>();
    if (!url.starts_with("https://") || has_control_character(url)) return error("Le flux vidéo doit utiliser HTTPS.");
    return url;
}

ordered_json summarize_format(const json& format) {
    ordered_json summary = ordered_json::object();
    for (const char* key : {"format_id", "vcodec", "acodec", "ext", "protocol"}) {
        const auto text = text_field(format, key);
        // A text that fails the word check becomes null instead of being cut or escaped, and the
        // key stays present either way.
        summary[key] = text && is_format_word(*text) ? ordered_json(std::string(*text)) : ordered_json(nullptr);
    }
    for (const char* key : {"width", "height", "fps", "vbr", "abr", "tbr", "asr", "audio_channels"}) {
        const auto number = finite_number(format, key);
        summary[key] = number && *number >= 0 ? ordered_json(*number) : ordered_json(nullptr);
    }
    return summary;
}

// A name already in the list is replaced, whatever its case, and its new line goes to the end.
// Entries with an unusable name or a value that is not a text are skipped. On failure the lines
// merged so far remain in the list, so the caller must discard it.
Status merge_http_headers(std::vector<std::string>& lines, const json& headers) {
    if (!headers.is_object()) return {};
    for (const auto& [key, value] : headers.items()) {  // std::map order: ascending bytes
        if (!is_header_name(key) || !value.is_string()) continue;
        const std::string& text = value.get_ref<const std::string&>();
        if (has_control_character(text)) return error("En-têtes de flux invalides");
        const std::string prefix = key + ": ";
        // The prefix includes ": ", so "Accept" does not remove "Accept-Language".
        std::erase_if(lines, [&](const std::string& line) { return starts_with_ignoring_case(line, prefix); });
        lines.push_back(prefix + text);
    }
    return {};
}

std::string format_upload_date(std::string_view text) {
    static constexpr std::array<std::string_view, 12> kMonths = {
        "janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre",
        "novembre", "décembre"};
    if (text.size() != 8) return {};
    unsigned digits[8];
    for (std::size_t i = 0; i < 8; ++i) {
        if (text[i] < '0' || text[i] > '9') return {};
        digits[i] = static_cast<unsigned>(text[i] - '0');
    }
    const unsigned year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const unsigned month = digits[4] * 10 + digits[5];
    const unsigned day = digits[6] * 10 + digits[7];
    if (month < 1 || month > 12 || day < 1) return {};
    // Century years are leap years only when divisible by 400: "20000229" is accepted and
    // "19000229" is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const unsigned month_days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > month_days) return {};
    return fmt::format("{} {} {}", day, kMonths[month - 1], year);
}

Result<StreamInfo> read_stream_info(const json& root, StreamQuality quality) {
    const json* requested = field(root, "requested_formats");
    const json* found_video = requested ? find_video_source(*requested) : nullptr;
    // Without a separate video entry, the root itself describes the stream and supplies the
    // address, height and codecs.
    const json& video = found_video ? *found_video : root;

    // Either field is enough to mark a live. This must be settled before the audio search, which
    // accepts more entries for a live.
    bool live = false;
    if (const json* is_live = field(root, "is_live"); is_live && is_live->is_boolean() && is_live->get<bool>()) {
        live = true;
    } else if (const auto status = text_field(root, "live_status"); status && *status == "is_live") {
        live = true;
    }

    const json* audio = requested && requested->is_array() && !requested->empty()
                            ? find_audio_source(*requested, live)
                            : nullptr;
    // The absence of audio is an error only when the video entry says so explicitly; when its
    // codec is merely unknown, the stream is taken as carrying its own sound.
    if (!audio && is_text_none(video, "acodec")) {
        return error("Le flux ne contient pas de piste audio. Essayez une autre qualité.");
    }

    StreamInfo info;
    // The order sets the priority: a header of the audio entry replaces the same header from the
    // video, which replaces the root's. When the video is the root, merging it twice changes
    // nothing.
    for (const json* source : {&root, &video, audio}) {
        if (!source) continue;
        if (const json* headers = field(*source, "http_headers")) {
            if (Status merged = merge_http_headers(info.headers, *headers); !merged) return std::move(merged).error();
        }
    }
    info.qualities = offered_qualities(root);
    info.announced_start = announced_start(video, audio);

    // A null value stands in for an absent address, so check_stream_url reports both cases with
    // the same message.
    static const json kMissing;
    const json* video_url = field(video, "url");
    Result<std::string> checked_video = check_stream_url(video_url ? *video_url : kMissing);
    if (!checked_video) return std::move(checked_video).error();
    info.video_url = std::move(*checked_video);
    if (audio) {
        const json* audio_url = field(*audio, "url");
        Result<std::string> checked_audio = check_stream_url(audio_url ? *audio_url : kMissing);
        if (!checked_audio) return std::move(checked_audio).error();
        info.audio_url = std::move(*checked_audio);
    }

    if (const auto height = non_negative_integer(field(video, "height"))) {
        info.height = static_cast<std::uint32_t>(*height);  // its low 32 bits
    }

    info.selection = ordered_json::object();
    info.selection["active_live"] = live;
    info.selection["video"] = summarize_format(video);
    // When no separate track was chosen, the sound comes from the video entry, so that entry is
    // summarised here again; "separate_audio" tells the two cases apart.
    info.selection["audio"] = summarize_format(audio ? *audio : video);
    info.selection["selection"] = summarize_format(root);
    info.selection["separate_audio"] = audio != nullptr;

    info.views = views_label(root);
    if (const auto upload_date = text_field(root, "upload_date")) info.date = format_upload_date(*upload_date);
    if (auto description = text_field(root, "description")) {
        info.description = outside_text(*description, kDescriptionMaxCharacters);
    }
    if (auto followers = number_field(root, "channel_follower_count")) {
        info.followers = format_follower_count(*followers);
    }
    if (auto channel_id = text_field(root, "channel_id")) info.channel_id = std::string(*channel_id);

    // Only a fixed quality is held to its height: 1080 asked and 720 received is refused, while
    // Auto takes what came. The test comes after the address checks, so a missing address is
    // reported first.
    if (quality.height && *quality.height != info.height) {
        return error(fmt::format("Qualité {}p indisponible : YouTube a renvoyé {}p. Aucun flux inférieur n’a été "
                                 "lancé ; choisissez Auto ou une autre qualité.",
                                 *quality.height, info.height));
    }
    return info;
}

Result<StreamInfo> parse_stream_info(std::string_view bytes, StreamQuality quality) {
    const std::optional<json> root = parse_json_document(bytes);
    // Only text that does not parse ends here; JSON of an unexpected shape goes on to
    // read_stream_info and is judged field by field.
    if (!root) return error("Métadonnées de lecture invalides");
    return read_stream_info(*root, quality);
}

}  // namespace brisquelle
