/*
 * Asks the engine for flat JSON listings of channel pages and turns them into a channel identity
 * or a list of videos. Requests go through run_channel_listing, which picks the arguments for the
 * engine's version, runs the child process and parses its output. read_channel_identity then
 * decides which channel answered, and both public lookups depend on it: resolve_channel_address
 * directly, fetch_channel_latest_videos through collect_channel_videos. Errors travel back as
 * Result values, and a mismatch of identity discards the whole answer.
 */
#include "channels/channel_lookup.h"

#include <fmt/format.h>

#include "base/hosts.h"
#include "base/ids.h"
#include "channels/channel_address.h"
#include "tools/engine/engine_store.h"
#include "tools/engine/engine_version.h"
#include "base/text.h"
#include "tools/youtube/json_fields.h"
#include "tools/youtube/search.h"

namespace brisquelle {
namespace {

using json = nlohmann::json;

// The first release with the rewritten networking stack and its compatibility option.
const EngineVersion kNetworkingRewrite = {2023, 11, 14};

// A value that is not a well-formed channel id counts as absent, not as an error. The view points
// into `root`, which must outlive it.
std::optional<std::string_view> stable_id_field(const json& root, std::string_view key) {
    const std::optional<std::string_view> value = text_field(root, key);
    if (value && is_channel_id(*value)) return value;
    return std::nullopt;
}

bool is_blank(std::string_view text) { return trim_unicode_space(text).empty(); }

}  // namespace

bool engine_takes_legacy_handler_option(std::string_view engine_version) {
    const std::optional<EngineVersion> version = parse_engine_version(engine_version);
    // The bound is inclusive: a version equal to {2023, 11, 14} takes the option.
    return !version || *version >= kNetworkingRewrite;
}

std::vector<std::string> channel_listing_arguments(std::string_view url, std::optional<std::uint64_t> start,
                                                   std::uint64_t end, bool legacy_handler_option) {
    std::vector<std::string> arguments = {"--ignore-config",    "--no-cache-dir", "--skip-download",
                                          "--flat-playlist",    "--dump-single-json", "--use-extractors",
                                          "youtube:tab,youtube"};
    if (start) {
        arguments.push_back("--playlist-start");
        arguments.push_back(std::to_string(*start));
    }
    arguments.push_back("--playlist-end");
    arguments.push_back(std::to_string(end));
    // With no retries, a failed request is not repeated inside the overall time limit.
    for (const char* word : {"--socket-timeout", "8", "--retries", "0", "--extractor-retries", "0"}) {
        arguments.push_back(word);
    }
    if (legacy_handler_option) {
        arguments.push_back("--compat-options");
        arguments.push_back("prefer-legacy-http-handler");
    }
    // Ends the options, so the address after it is read as a positional argument even if it starts
    // with a dash. It must stay just before the address.
    arguments.push_back("--");
    arguments.push_back(std::string(url));
    return arguments;
}

// Errors of the store and of the process are passed on unchanged; the caller's message is used
// only when the output does not parse as JSON.
Result<json> run_channel_listing(std::string_view url, std::optional<std::uint64_t> start, std::uint64_t end,
                                 const CancelFlag* cancel, std::string_view invalid_json_message) {
    Result<EngineStore*> store = shared_engine_store();
    if (!store) return std::move(store).error();
    const bool legacy_option = engine_takes_legacy_handler_option((*store)->selection().version);
    ProcessOutput output = (*store)->run(channel_listing_arguments(url, start, end, legacy_option),
                                         kChannelListingTimeLimitSeconds, cancel);
    if (!output) return std::move(output).error();
    std::optional<json> listing = parse_json_document(*output);
    if (!listing) return error(std::string(invalid_json_message));
    return std::move(*listing);
}

Result<json> list_channel_page(std::string_view url, std::uint64_t limit, const CancelFlag* cancel) {
    return run_channel_listing(url, std::nullopt, limit, cancel, "Réponse de chaîne YouTube invalide.");
}

Result<ChannelIdentity> read_channel_identity(const json& listing, std::optional<std::string_view> expected_id) {
    // "channel_id" is preferred and the root "id" is the fallback. A root "id" of another shape is
    // ignored, so it neither names the channel nor contradicts it.
    std::optional<std::string_view> stable = stable_id_field(listing, "channel_id");
    const std::optional<std::string_view> root_id = stable_id_field(listing, "id");
    if (!stable) stable = root_id;
    if (!stable) return error("YouTube n’a pas fourni d’identifiant stable de chaîne. Aucun abonnement créé.");
    if (expected_id && *expected_id != *stable) {
        return error("L’identité retournée ne correspond pas à la chaîne demandée.");
    }
    // Can only fail when both fields hold well-formed ids that differ; if the root id was the
    // fallback, the two are equal.
    if (root_id && *root_id != *stable) return error("Identifiants de chaîne contradictoires : réponse refusée.");

    ChannelIdentity identity{std::string(*stable), {}, {}};
    const json* entries = field(listing, "entries");
    const bool has_entries = entries && entries->is_array();
    std::optional<std::string_view> name;
    // The first field that is a string decides, even when blank: a blank "channel" leads to the id
    // as name, not to "uploader". The title serves only for a listing with an entries array.
    if (field(listing, "channel") && field(listing, "channel")->is_string()) {
        name = text_field(listing, "channel");
    } else if (field(listing, "uploader") && field(listing, "uploader")->is_string()) {
        name = text_field(listing, "uploader");
    } else if (has_entries) {
        name = text_field(listing, "title");
    }
    identity.name = name && !is_blank(*name) ? outside_text(*name, kChannelNameMaxCharacters) : identity.id;

    const json* thumbnails = field(listing, "thumbnails");
    if (has_entries && thumbnails && thumbnails->is_array()) {
        for (const json& thumbnail : *thumbnails) {
            const std::optional<std::string_view> id = text_field(thumbnail, "id");
            if (!thumbnail.is_object() || !id || *id != "avatar_uncropped") continue;
            if (auto url = text_field(thumbnail, "url")) identity.logo_url = std::string(*url);
            // The first matching thumbnail ends the search, even when it has no address; the logo
            // then stays empty.
            break;
        }
    }
    return identity;
}

Result<std::vector<VideoEntry>> collect_channel_videos(const json& listing, std::string_view expected_id) {
    Result<ChannelIdentity> identity = read_channel_identity(listing, expected_id);
    if (!identity) return std::move(identity).error();
    // Read as a search answer is read.
    const json* entries = field(listing, "entries");
    if (!entries || !entries->is_array()) return error("Aucun résultat exploitable");
    std::vector<VideoEntry> videos;
    // An empty array is a success with no videos, whereas a filled array from which no video can
    // be read is an error below.
    if (entries->empty()) return videos;
    // The same position is handed to each call of the loop, which ends at the first call that
    // returns no entry.
    auto position = entries->cbegin();
    while (auto entry = next_video_entry(position, entries->cend())) videos.push_back(std::move(*entry));
    if (videos.empty()) return error("Aucune vidéo trouvée pour cette recherche.");
    for (VideoEntry& video : videos) {
        // Only a well-formed id of a different channel refuses the listing. A missing or malformed
        // one is replaced by the expected id just below.
        if (is_channel_id(video.channel_id) && video.channel_id != expected_id) {
            return error("Une vidéo appartient à une autre chaîne : réponse refusée.");
        }
        video.channel_id = std::string(expected_id);
        if (video.channel.empty()) video.channel = identity->name;
    }
    return videos;
}

Result<ChannelIdentity> resolve_channel_address(std::string_view address, const CancelFlag* cancel) {
    Result<ChannelAddress> canonical = parse_channel_address(address);
    if (!canonical) return std::move(canonical).error();
    const std::string channel_prefix = fmt::format("https://{}/channel/", hosts::kVideoSite);
    // Stays empty for handle, "/c/" and "/user/" addresses, which carry no id to compare; the
    // listing's own id is then accepted. Otherwise it is a view into canonical->url, so
    // `canonical` must live until the identity has been read.
    std::optional<std::string_view> expected;
    if (canonical->url.starts_with(channel_prefix)) {
        expected = std::string_view(canonical->url).substr(channel_prefix.size());
    }
    // One entry is enough: the identity comes from the root fields, and the entries are only
    // tested for being an array.
    Result<json> listing = list_channel_page(canonical->url, 1, cancel);
    if (!listing) return std::move(listing).error();
    return read_channel_identity(*listing, expected);
}

Result<std::vector<VideoEntry>> fetch_channel_latest_videos(std::string_view channel_id, const CancelFlag* cancel) {
    // Checked before the id is placed in a URL, so a malformed id starts no child process.
    if (!is_channel_id(channel_id)) return error("Identifiant de chaîne invalide.");
    Result<json> listing = list_channel_page(channel_page_url(channel_id) + "/videos", kLatestVideoCount, cancel);
    if (!listing) return std::move(listing).error();
    return collect_channel_videos(*listing, channel_id);
}

}  // namespace brisquelle
