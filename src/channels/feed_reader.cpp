/*
 * Reads a channel's Atom feed into a list of dated videos, newest first, and refuses it as a whole
 * when its identity or a required field is wrong. parse_channel_feed checks size and encoding,
 * then scan_feed runs expat, whose handlers fill a FeedScan passed as user data. The scan only
 * collects raw strings; ids, dates and view counts are judged afterwards, entry by entry. The
 * handlers share a depth counter and at most one open slot, and each compares the two to know
 * whether an event belongs to the awaited field.
 */
#include "channels/feed_reader.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <memory>
#include <unordered_set>

#include <fmt/format.h>

#include "base/hosts.h"
#include "base/ids.h"
#include "base/text.h"
#include "tools/youtube/counts.h"

namespace brisquelle {
namespace {

constexpr char kNameSeparator = '\n';  // expat writes "{namespace}\n{local name}"

// The text of an element's first child node, when that node is text. Consecutive text and CDATA pieces are one
// node; anything else first (an element, a comment, an instruction) leaves the value absent.
struct ChildText {
    // Waiting lasts until the first node, InText gathers its pieces, and Closed ignores the rest.
    // For "ab<b/>cd" the value is "ab"; for "<b/>ab" it is absent.
    enum class State { Waiting, InText, Closed };
    State state = State::Waiting;
    // Tells an empty text node from no text node at all; both leave `text` empty.
    bool has_text = false;
    std::string text;

    void append(std::string_view piece) {
        if (state == State::Waiting) {
            state = State::InText;
            has_text = true;
        }
        if (state == State::InText) text.append(piece);
    }
    void other_node() { state = State::Closed; }
    // Moves the text out, so it is to be called once.
    std::optional<std::string> value() && {
        if (!has_text) return std::nullopt;
        return std::move(text);
    }
};

// An engaged optional means the element was met; its value may still be absent if no text came
// first.
struct RawEntry {
    std::optional<ChildText> video_id, channel_id, published, title;
    bool statistics_seen = false;
    std::optional<std::string> views;
};

// State of one parse. `entry` and `slot` point into this object and its vector, so it must stay in
// place while the parser runs. The vector grows only at depth 2, after the previous entry has been
// closed and its pointers cleared, so a reallocation leaves no pointer in use behind.
struct FeedScan {
    XML_Parser parser = nullptr;
    bool doctype = false;
    int depth = 0;
    bool root_is_feed = false;
    std::optional<ChildText> root_channel;
    std::size_t entries_seen = 0;
    std::vector<RawEntry> entries;
    RawEntry* entry = nullptr;  // the entry being read (among the first 30)
    ChildText* slot = nullptr;  // the field whose first child node is awaited
    int slot_depth = 0;
};

// Splits at the last separator; a name without one has an empty namespace and is entirely local.
std::pair<std::string_view, std::string_view> split_name(const XML_Char* name) {
    const std::string_view full(name);
    const std::size_t separator = full.rfind(kNameSeparator);
    if (separator == std::string_view::npos) return {{}, full};
    return {full.substr(0, separator), full.substr(separator + 1)};
}

void XMLCALL on_text(void* data, const XML_Char* text, int length);
void XMLCALL on_cdata_start(void* data);
void XMLCALL on_comment(void* data, const XML_Char*);
void XMLCALL on_instruction(void* data, const XML_Char*, const XML_Char*);

// Text, comments and instructions matter only inside an open slot: their handlers are set only then, so the long
// descriptions and padding of a feed cost no calls.
void listen_to_nodes(XML_Parser parser, bool on) {
    XML_SetCharacterDataHandler(parser, on ? on_text : nullptr);
    XML_SetStartCdataSectionHandler(parser, on ? on_cdata_start : nullptr);
    XML_SetCommentHandler(parser, on ? on_comment : nullptr);
    XML_SetProcessingInstructionHandler(parser, on ? on_instruction : nullptr);
}

// Opens the slot for a first matching child; later ones are never looked at.
void open_slot(FeedScan& scan, std::optional<ChildText>& slot) {
    // The slot stays engaged after its element ends, so a repeated element cannot replace the
    // first, even if the first held no text.
    if (slot) return;
    slot.emplace();
    scan.slot = &*slot;
    // on_start has already counted this element, so this is the element's own depth, which events
    // directly inside it will see.
    scan.slot_depth = scan.depth;
    listen_to_nodes(scan.parser, true);
}

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& scan = *static_cast<FeedScan*>(data);
    // Must precede the increment: the depth is still that of the parent. With a slot at depth 3, a
    // child starting at depth 3 closes it, while one starting at depth 4 is inside that child and
    // changes nothing.
    if (scan.slot && scan.depth == scan.slot_depth) scan.slot->other_node();
    ++scan.depth;
    const auto [ns, local] = split_name(name);
    if (scan.depth == 1) {
        scan.root_is_feed = ns == kAtomNamespace && local == "feed";
    } else if (scan.depth == 2) {
        if (ns == kSiteFeedNamespace && local == "channelId") {
            open_slot(scan, scan.root_channel);
        } else if (ns == kAtomNamespace && local == "entry" && ++scan.entries_seen <= kFeedMaxEntries) {
            // Past the entry limit this is skipped and `entry` stays null, so the children of
            // further entries are ignored rather than refused.
            scan.entry = &scan.entries.emplace_back();
        }
    } else if (scan.entry) {
        RawEntry& entry = *scan.entry;
        if (scan.depth == 3 && ns == kSiteFeedNamespace && local == "videoId") open_slot(scan, entry.video_id);
        if (scan.depth == 3 && ns == kSiteFeedNamespace && local == "channelId") open_slot(scan, entry.channel_id);
        if (scan.depth == 3 && ns == kAtomNamespace && local == "published") open_slot(scan, entry.published);
        if (scan.depth == 3 && ns == kAtomNamespace && local == "title") open_slot(scan, entry.title);
        // Has no depth test, unlike the fields above, so the element is found inside a nested
        // media group too. Only the first one in an entry counts, even if it lacks the attribute.
        if (ns == kMediaNamespace && local == "statistics" && !entry.statistics_seen) {
            entry.statistics_seen = true;
            // Expat passes names and values alternately and ends the array with a null pointer. An
            // unprefixed attribute has no namespace, so its name is compared as it is.
            for (const XML_Char** attribute = attributes; *attribute; attribute += 2) {
                if (std::string_view(attribute[0]) == "views") entry.views = std::string(attribute[1]);
            }
        }
    }
}

void XMLCALL on_end(void* data, const XML_Char*) {
    auto& scan = *static_cast<FeedScan*>(data);
    // Compared before the decrement, when the depth is still that of the closing element. A nested
    // element's end is deeper and leaves the slot open.
    if (scan.slot && scan.depth == scan.slot_depth) {
        scan.slot = nullptr;
        listen_to_nodes(scan.parser, false);
    }
    if (scan.depth == 2) scan.entry = nullptr;
    --scan.depth;
}

void XMLCALL on_text(void* data, const XML_Char* text, int length) {
    auto& scan = *static_cast<FeedScan*>(data);
    // Expat may deliver one text in several pieces and does not terminate them with a null, hence
    // the explicit length and the appending.
    if (scan.slot && scan.depth == scan.slot_depth) scan.slot->append({text, static_cast<std::size_t>(length)});
}

void XMLCALL on_cdata_start(void* data) {
    auto& scan = *static_cast<FeedScan*>(data);
    // An empty CDATA section brings no text call; appending an empty piece makes its value an
    // empty string instead of an absent one.
    if (scan.slot && scan.depth == scan.slot_depth) scan.slot->append({});
}

void on_other_node(FeedScan& scan) {
    if (scan.slot && scan.depth == scan.slot_depth) scan.slot->other_node();
}
void XMLCALL on_comment(void* data, const XML_Char*) { on_other_node(*static_cast<FeedScan*>(data)); }
void XMLCALL on_instruction(void* data, const XML_Char*, const XML_Char*) {
    on_other_node(*static_cast<FeedScan*>(data));
}

void XMLCALL on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto& scan = *static_cast<FeedScan*>(data);
    scan.doctype = true;
    // The stop is final, not a suspension: XML_Parse then returns an error, and the declarations
    // inside the document type are not processed.
    XML_StopParser(scan.parser, XML_FALSE);
}

struct ParserFree {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

// Namespace-aware, UTF-8 whatever the declaration says, document type declarations refused.
bool scan_feed(std::string_view body, FeedScan& scan) {
    // Owns the parser and frees it on every return. scan.parser is a borrowed copy for the
    // handlers and must not be used after this function.
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreateNS("UTF-8", kNameSeparator));
    if (!parser) return false;
    scan.parser = parser.get();
    XML_SetUserData(parser.get(), &scan);
    // Only elements and document types are listened to at first; open_slot adds the text handlers
    // when a field begins.
    XML_SetElementHandler(parser.get(), on_start, on_end);
    XML_SetStartDoctypeDeclHandler(parser.get(), on_doctype);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    // The whole body is given as the final chunk, so an unfinished document is an error.
    // parse_channel_feed has already bounded the size that is cast to int.
    const XML_Status status = XML_Parse(parser.get(), body.data(), static_cast<int>(body.size()), XML_TRUE);
    return status == XML_STATUS_OK && !scan.doctype;
}

// Reads exactly `count` ASCII digits, with no sign or space. `value` is meaningful only when the
// result is true, since a failure can leave it partly built.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Days from 1970-01-01 in the Gregorian calendar; the date must already be valid. Years are
// counted from March, which puts the leap day last. For 1970-01-01 the year becomes 1969, the era
// 4, the year of era 369 and the day of year 306; the day of era is 135080, and 4 * 146097 +
// 135080 - 719468 gives 0.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    // Rounds down for negative years too: January of year 0 counts as year -1, which gives era -1
    // rather than 0.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t year_of_era = year - era * 400;
    const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// The month must be 1 to 12, as it indexes the table.
unsigned days_in_month(int year, int month) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

std::optional<double> read_decimal(std::string_view text) {
    double value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12x" is refused, and so are infinities and NaN, which
    // from_chars accepts.
    if (status != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Valid UTF-8. ASCII is skipped eight bytes at a time; only the runs of other bytes are decoded (a multi-byte
// sequence never holds an ASCII byte, so cutting at ASCII bytes cuts no sequence).
bool is_utf8_body(std::string_view body) {
    std::size_t at = 0;
    while (at < body.size()) {
        std::uint64_t word;
        // The mask tests the top bit of each of the eight bytes, so byte order does not matter.
        // The copy allows an unaligned position, and the comma makes it happen before the test.
        if (at + 8 <= body.size() && (std::memcpy(&word, body.data() + at, 8), (word & 0x8080808080808080ull) == 0)) {
            at += 8;
            continue;
        }
        if (static_cast<unsigned char>(body[at]) < 0x80) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < body.size() && static_cast<unsigned char>(body[end]) >= 0x80) ++end;
        if (!is_valid_utf8(body.substr(at, end - at))) return false;
        at = end;
    }
    return true;
}

// The feed may give the id without its "UC" prefix: "UCabc" followed matches both "UCabc" and
// "abc".
bool is_same_channel(std::string_view feed_id, std::string_view followed) {
    return feed_id == followed || (followed.starts_with("UC") && feed_id == followed.substr(2));
}

}  // namespace

// Gives seconds since 1970 in UTC, or nothing for a malformed or impossible date.
// "2024-03-01T12:30:00+02:00" is day 19783, so 1709251200 + 45000 local seconds, less 7200 for the
// offset: 1709289000.
std::optional<std::int64_t> parse_rfc3339_seconds(std::string_view text) {
    int year, month, day, hour, minute, second;
    // The length test comes before the single-character reads, so the order of these conditions
    // matters.
    if (!digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' || !digits(text, 5, 2, month) ||
        text[7] != '-' || !digits(text, 8, 2, day) || (text[10] != 'T' && text[10] != 't' && text[10] != ' ') ||
        !digits(text, 11, 2, hour) || text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' ||
        !digits(text, 17, 2, second)) {
        return std::nullopt;
    }
    std::size_t at = 19;
    if (at < text.size() && text[at] == '.') {
        const std::size_t first = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        // A point needs at least one digit after it. The fraction is then dropped, not rounded.
        if (at == first) return std::nullopt;
    }
    int offset_minutes = 0;
    const std::string_view zone = text.substr(at);
    if (zone == "Z" || zone == "z") {
        offset_minutes = 0;
    } else {
        int offset_hour, offset_minute;
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !digits(zone, 1, 2, offset_hour) ||
            zone[3] != ':' || !digits(zone, 4, 2, offset_minute) || offset_hour > 23 || offset_minute > 59) {
            return std::nullopt;
        }
        offset_minutes = (zone[0] == '-' ? -1 : 1) * (offset_hour * 60 + offset_minute);
    }
    // The month is tested before days_in_month is called with it. Second 60 is let through here
    // for the leap second handled below.
    if (month < 1 || month > 12 || day < 1 || static_cast<unsigned>(day) > days_in_month(year, month) || hour > 23 ||
        minute > 59 || second > 60) {
        return std::nullopt;
    }
    const std::int64_t days = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // A leap second reads as the second before it.
    const std::int64_t local = days * 86400 + hour * 3600 + minute * 60 + std::min(second, 59);
    // The offset is local time minus UTC, so it is subtracted: "-05:30" gives -330 minutes and
    // adds 19800 seconds.
    return local - static_cast<std::int64_t>(offset_minutes) * 60;
}

Result<std::vector<FeedItem>> parse_channel_feed(std::string_view body, const SubscriptionRow& channel) {
    if (body.size() > kFeedMaxBytes) return error(std::string(kFeedTooLarge));
    if (!is_utf8_body(body)) return error("Encodage du flux invalide");
    FeedScan scan;
    if (!scan_feed(body, scan)) return error("Flux de chaîne XML invalide");

    std::optional<std::string> feed_channel =
        scan.root_channel ? std::move(*scan.root_channel).value() : std::nullopt;
    // The short form of the id is accepted only here, at the root; each entry must carry the
    // followed id in full.
    if (!feed_channel || !is_same_channel(*feed_channel, channel.id) || !scan.root_is_feed) {
        return error("L’identité du flux ne correspond pas à la chaîne suivie.");
    }

    // Moves the text out of the slot, so each field is read once. A missing element and an element
    // without leading text both come back as absent.
    const auto value = [](std::optional<ChildText>& slot) -> std::optional<std::string> {
        return slot ? std::move(*slot).value() : std::nullopt;
    };
    std::vector<FeedItem> items;
    items.reserve(scan.entries.size());
    std::unordered_set<std::string> taken;
    for (RawEntry& raw : scan.entries) {
        std::optional<std::string> video_id = value(raw.video_id);
        if (!video_id) return error("Identifiant vidéo absent");
        const std::optional<std::string> entry_channel = value(raw.channel_id);
        if (!entry_channel || *entry_channel != channel.id) return error("Identité de publication contradictoire");
        const std::optional<std::string> published_text = value(raw.published);
        if (!published_text) return error("Date de publication absente");
        const std::optional<std::int64_t> published = parse_rfc3339_seconds(*published_text);
        if (!published) return error("Date de publication invalide");
        std::optional<std::string> title = value(raw.title);
        std::string views;
        if (raw.views) {
            // Views are optional: a count that cannot be read leaves the label empty and keeps the
            // entry.
            if (const std::optional<double> count = read_decimal(*raw.views)) views = format_view_count(*count);
        }
        // Also refuses a date at or before 1970-01-01T00:00:00Z, so accepted items have a positive
        // time.
        if (!is_video_id(*video_id) || *published < 1) return error("Publication invalide");
        // A repeated id is skipped, not refused: the first in document order wins, whatever its
        // date. The checks above still apply to the repeat.
        if (!taken.insert(*video_id).second) continue;

        FeedItem item;
        item.published = *published;
        item.entry.title = title ? outside_text(*title, kVideoTitleMaxCharacters) : *video_id;
        item.entry.channel = channel.name;
        item.entry.thumbnail = fmt::format("https://{}/vi/{}/hqdefault.jpg", hosts::kThumbnails, *video_id);
        item.entry.channel_id = channel.id;
        item.entry.views = std::move(views);
        // Moved last, because the title fallback and the thumbnail address above still read the
        // id.
        item.entry.id = std::move(*video_id);
        items.push_back(std::move(item));
    }
    // Equal times are ordered by id. Ids are unique by now, so the order is fully determined
    // although std::sort is not stable.
    std::sort(items.begin(), items.end(), [](const FeedItem& a, const FeedItem& b) {
        if (a.published != b.published) return a.published > b.published;
        return a.entry.id < b.entry.id;
    });
    return items;
}

}  // namespace brisquelle
