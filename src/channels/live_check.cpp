/*
 * Finds which videos of a channel are being broadcast now. The channel's "/streams" listing is
 * fetched, checked against the expected channel, cut down to its live entries and only then handed
 * to the shared collection of videos. The worker does this for the channels of a job in their
 * order and sends one result each, so a channel that fails does not keep the next ones from being
 * checked.
 */
#include "channels/live_check.h"

#include "base/ids.h"
#include "channels/channel_address.h"
#include "channels/channel_lookup.h"
#include "tools/youtube/json_fields.h"

namespace brisquelle {
namespace {

using json = nlohmann::json;

// An explicit false in "is_live" wins over any status. Otherwise a status that is present and not
// null decides alone, and "is_live" counts only without one: {"live_status": null, "is_live":
// true} is live, {"live_status": "was_live", "is_live": true} is not.
bool is_live_now(const json& entry) {
    if (!entry.is_object()) return false;
    const json* status = field(entry, "live_status");
    const json* is_live = field(entry, "is_live");
    if (is_live && is_live->is_boolean() && !is_live->get<bool>()) return false;
    if (status && !status->is_null()) return status->is_string() && status->get_ref<const std::string&>() == "is_live";
    return is_live && is_live->is_boolean() && is_live->get<bool>();
}

}  // namespace

std::optional<json> next_live_entry(json::const_iterator& position, json::const_iterator end,
                                    std::unordered_set<std::string>& seen) {
    while (position != end) {
        const json& entry = *position;
        // Moved on before the tests, so skipped entries cannot stall the loop and the next call
        // resumes after the entry returned.
        ++position;
        if (!is_live_now(entry)) continue;
        const std::optional<std::string_view> id = text_field(entry, "id");
        if (!id || !seen.insert(std::string(*id)).second) continue;
        return entry;
    }
    return std::nullopt;
}

Result<std::vector<VideoEntry>> check_channel_lives(std::string_view channel_id, const CancelFlag& cancel) {
    if (!is_channel_id(channel_id)) return error("Identifiant de chaîne invalide.");
    Result<json> listing = list_channel_page(channel_page_url(channel_id) + "/streams", kLiveListingLimit, &cancel);
    if (!listing) return std::move(listing).error();
    // Used as a check only: the identity itself is dropped, but a listing that fails here gives an
    // error instead of videos.
    if (Result<ChannelIdentity> identity = read_channel_identity(*listing, channel_id); !identity) {
        return std::move(identity).error();
    }
    json* entries = listing->is_object() && listing->contains("entries") ? &(*listing)["entries"] : nullptr;
    if (!entries || !entries->is_array()) return error("Liste des directs absente");
    // Live entries gather in a second array because `position` walks the first one; replacing that
    // array before the loop ends would leave the iterator dangling.
    json live = json::array();
    std::unordered_set<std::string> seen;
    auto position = entries->cbegin();
    while (std::optional<json> entry = next_live_entry(position, entries->cend(), seen)) live.push_back(std::move(*entry));
    *entries = std::move(live);
    Result<std::vector<VideoEntry>> videos = collect_channel_videos(*listing, channel_id);
    if (!videos) return videos;
    for (VideoEntry& video : *videos) video.duration.clear();
    return videos;
}

Result<std::unique_ptr<LiveCheckWorker>> LiveCheckWorker::start() {
    auto started = QueueWorker<LiveCheckJob, LiveCheckResult>::start(
        {.thread_name = "subscription-live", .start_label = "Worker directs", .job_capacity = 1, .output_capacity = 2},
        [](auto& worker) {
            while (std::optional<LiveCheckJob> job = worker.next_job()) {
                for (const SubscriptionRow& channel : job->channels) {
                    // Tested before each channel, so a stop does not have to wait for the rest of
                    // a long job.
                    if (worker.stop_requested()) return;
                    LiveCheckResult result{channel.id, check_channel_lives(channel.id, worker.cancel())};
                    if (!worker.send(std::move(result))) return;
                }
            }
        });
    if (!started) return std::move(started).error();
    return std::unique_ptr<LiveCheckWorker>(new LiveCheckWorker(std::move(started).value()));
}

}  // namespace brisquelle
