/*
 * Carries out the requests of the subscriptions thread. Each request is dispatched by its type to
 * one function, whose result or error is wrapped in the matching reply together with the ids the
 * receiver needs to place it. Listings and channel identities come from the shared lookup
 * functions, while logos are served from a folder of PNG files before the network is tried. One
 * cancel flag is passed down to the lookups and downloads, so stopping the worker also reaches the
 * work in progress.
 */
#include "channels/subscriptions_worker.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "base/hosts.h"
#include "base/ids.h"
#include "platform/files.h"
#include "tools/thumbnails/channel_logos.h"
#include "tools/thumbnails/image_decode.h"
#include "tools/web/web_address.h"
#include "tools/youtube/json_fields.h"

namespace brisquelle {
namespace {

using json = nlohmann::json;
namespace request = subscription_request;
namespace reply = subscription_reply;

constexpr std::size_t kCachedLogoReadLimit = 1'048'577;

Result<ChannelPageVideos> channel_page(const request::ChannelPage& page, const CancelFlag& cancel) {
    if (page.start == 0 || !is_channel_id(page.channel.id)) return error("Page de chaîne invalide.");
    // Keeps `start + kChannelPageSize` from wrapping around; the sum is used below both as the end
    // of the range and as the next start.
    if (page.start > std::numeric_limits<std::uint64_t>::max() - kChannelPageSize) return error("Page hors limites");
    Result<json> listing = run_channel_listing(channel_page_url(page.channel.id) + "/videos", page.start,
                                               page.start + kChannelPageSize, &cancel, "Réponse de page invalide");
    if (!listing) return std::move(listing).error();
    // "entries" is looked up with contains first, because operator[] on a mutable object would
    // insert a missing key as null. The pointer lets the surplus entry be erased in place.
    json* entries = listing->is_object() && listing->contains("entries") ? &(*listing)["entries"] : nullptr;
    if (!entries || !entries->is_array()) return error("Liste des vidéos absente");
    ChannelPageVideos result;
    // The range asked for is 13 positions long: a 13th entry proves that more videos exist.
    if (entries->size() > kChannelPageSize) {
        // From start 1, 13 entries give a next start of 13: the surplus entry is dropped here and
        // comes back as the first of the next page. The count is of listing positions, taken
        // before videos are collected.
        result.next_start = page.start + kChannelPageSize;
        entries->erase(entries->begin() + kChannelPageSize, entries->end());
    }
    Result<std::vector<VideoEntry>> videos = collect_channel_videos(*listing, page.channel.id);
    if (!videos) return std::move(videos).error();
    result.videos = std::move(videos).value();
    return result;
}

// A valid channel id in the video saves the first lookup. Both paths then resolve the channel's
// own page, so the identity returned does not rest on the video's metadata.
Result<FollowedChannel> follow_video_channel(const VideoEntry& video, const CancelFlag& cancel) {
    std::string channel_id = video.channel_id;
    if (!is_channel_id(channel_id)) {
        if (!is_video_id(video.id)) return error("Identifiant de vidéo invalide.");
        Result<json> listing =
            list_channel_page(fmt::format("https://{}/watch?v={}", hosts::kVideoSite, video.id), 1, &cancel);
        if (!listing) return std::move(listing).error();
        const std::optional<std::string_view> id = text_field(*listing, "id");
        const std::optional<std::string_view> owner = text_field(*listing, "channel_id");
        // The listing must be about the very video asked for and name a valid channel; otherwise
        // the follow could land on another channel.
        if (!id || *id != video.id || !owner || !is_channel_id(*owner)) {
            return error("Les métadonnées ne permettent pas d’identifier avec certitude la chaîne de cette vidéo. "
                         "Aucun abonnement créé.");
        }
        Result<ChannelIdentity> identity = read_channel_identity(*listing, std::nullopt);
        if (!identity) return std::move(identity).error();
        channel_id = identity->id;
    }
    Result<ChannelIdentity> identity = resolve_channel_address(channel_page_url(channel_id), &cancel);
    if (!identity) return std::move(identity).error();
    return FollowedChannel{std::move(identity).value(), video.id};
}

// Compares whole host names, so a subdomain of a listed host does not match unless it is listed
// too.
bool is_logo_host(std::string_view host) {
    return std::find(hosts::kChannelLogos.begin(), hosts::kChannelLogos.end(), host) != hosts::kChannelLogos.end();
}

Result<ChannelLogo> fetch_logo(const SubscriptionRow& channel, const CancelFlag& cancel,
                               const std::filesystem::path& folder) {
    // Tested before any file access, because the id becomes part of the cached and temporary file
    // names.
    if (!is_channel_id(channel.id)) return error("Identifiant invalide");
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure) return error(failure.message(), failure.value());

    // Only a regular file of the cache itself counts; anything else in its place is dropped and fetched again.
    const std::filesystem::path cached = folder / (channel.id + ".png");
    Result<std::string> bytes = read_file_prefix(cached, kCachedLogoReadLimit, FileLinks::Refuse);
    if (bytes) {
        // A file that was read but does not decode falls through to the removal below and is then
        // fetched again.
        if (Result<ChannelLogo> logo = decode_channel_logo(*bytes)) return logo;
    }
    // ENOENT means there is nothing to remove. The outcome of the removal is not looked at, so a
    // file that cannot be removed does not stop the download.
    if (bytes || bytes.error().code != ENOENT) std::filesystem::remove(cached, failure);

    const std::optional<WebAddress> address = parse_web_address(channel.logo);
    if (channel.logo.empty() || !address) return error("Logo indisponible");
    // The address comes from the subscription row, so it must be https on a listed host, without
    // credentials or an explicit port. The tests read the parsed address, and its serialized form
    // is what gets fetched, so both speak of the same address.
    if (address->scheme != "https" || !address->username.empty() || !address->password.empty() || address->port ||
        !is_logo_host(address->host)) {
        return error("Hôte du logo refusé");
    }
    // The process id keeps two running instances that share the folder from writing to the same
    // temporary file. Within one worker, requests run one at a time.
    const std::filesystem::path temporary = folder / fmt::format("{}.{}.tmp", channel.id, ::getpid());
    Result<ChannelLogo> logo = fetch_channel_logo(address->serialized, temporary, &cancel, cached, folder);
    // Done on success and failure alike, so no partial download stays behind; a file already gone
    // is not an error, and the logo's result is returned unchanged.
    std::filesystem::remove(temporary, failure);
    return logo;
}

}  // namespace

Status submit_subscription_request(SubscriptionRequestQueue& requests, SubscriptionRequest request) {
    if (requests.try_send(request) != SendOutcome::Sent) {
        return error("Trop de demandes d’abonnement. Patientez puis réessayez.");
    }
    return {};
}

SubscriptionReply run_subscription_request(const SubscriptionRequest& request, const CancelFlag& cancel,
                                           const std::filesystem::path& logo_folder) {
    // Holds references only, which is enough because std::visit finishes before this function
    // returns. A request type added to the variant without an overload here does not compile.
    struct Visit {
        const CancelFlag& cancel;
        const std::filesystem::path& logo_folder;

        SubscriptionReply operator()(const request::ChannelPage& page) const {
            return reply::ChannelPage{page.generation, page.start, page.channel.id, channel_page(page, cancel)};
        }
        SubscriptionReply operator()(const request::FollowAddress& follow) const {
            Result<ChannelIdentity> identity = resolve_channel_address(follow.address.url, &cancel);
            // An address that cannot be resolved still gets a Follow reply, holding the error.
            if (!identity) return reply::Follow{std::move(identity).error()};
            return reply::Follow{FollowedChannel{std::move(identity).value(), std::nullopt}};
        }
        SubscriptionReply operator()(const request::FollowVideoChannel& follow) const {
            return reply::Follow{follow_video_channel(follow.video, cancel)};
        }
        SubscriptionReply operator()(const request::LatestVideos& latest) const {
            return reply::LatestVideos{latest.generation, latest.channel.id,
                                       fetch_channel_latest_videos(latest.channel.id, &cancel)};
        }
        SubscriptionReply operator()(const request::FetchLogo& logo) const {
            return reply::Logo{logo.channel.id, fetch_logo(logo.channel, cancel, logo_folder)};
        }
        SubscriptionReply operator()(const request::RefreshChannel& refresh) const {
            return reply::ChannelMetadata{refresh.channel.id,
                                          resolve_channel_address(channel_page_url(refresh.channel.id), &cancel)};
        }
    };
    return std::visit(Visit{cancel, logo_folder}, request);
}

Result<std::unique_ptr<SubscriptionsWorker>> SubscriptionsWorker::start(std::filesystem::path logo_folder) {
    auto started = QueueWorker<SubscriptionRequest, SubscriptionReply>::start(
        {.thread_name = "subscriptions",
         .start_label = "Thread abonnements",
         .job_capacity = kSubscriptionRequestCapacity,
         .output_capacity = kSubscriptionReplyCapacity},
        [folder = std::move(logo_folder)](auto& worker) {
            // The next request is taken only after the reply to the last one was handed over,
            // which keeps replies in the order of requests. The loop ends when no job is returned
            // or a reply cannot be sent.
            while (std::optional<SubscriptionRequest> request = worker.next_job()) {
                if (!worker.send(run_subscription_request(*request, worker.cancel(), folder))) return;
            }
        });
    if (!started) return std::move(started).error();
    return std::unique_ptr<SubscriptionsWorker>(new SubscriptionsWorker(std::move(started).value()));
}

}  // namespace brisquelle
