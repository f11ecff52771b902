#include "channels/live_check.h"

#include <chrono>
#include <thread>

#include "base/ids.h"
#include "channels/channel_address.h"
#include "channels/channel_lookup.h"
#include "tools/youtube/json_fields.h"

namespace brisquelle {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

constexpr auto kFullQueueRetry = 10ms;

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
    if (Result<ChannelIdentity> identity = read_channel_identity(*listing, channel_id); !identity) {
        return std::move(identity).error();
    }
    json* entries = listing->is_object() && listing->contains("entries") ? &(*listing)["entries"] : nullptr;
    if (!entries || !entries->is_array()) return error("Liste des directs absente");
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

void run_subscription_live_worker(LiveJobQueue& jobs, LiveResultQueue& results, const CancelFlag& stop,
                                  std::stop_token wake) {
    while (!stop.load()) {
        std::optional<LiveCheckJob> job = jobs.receive(wake);
        if (!job) return;
        for (const SubscriptionRow& channel : job->channels) {
            if (stop.load()) return;
            LiveCheckResult result{channel.id, check_channel_lives(channel.id, stop)};
            for (;;) {
                const SendOutcome sent = results.try_send(result);
                if (sent == SendOutcome::Sent) break;
                if (sent == SendOutcome::Closed || stop.load()) return;
                std::this_thread::sleep_for(kFullQueueRetry);
            }
        }
    }
}

Result<std::unique_ptr<LiveCheckWorker>> LiveCheckWorker::start() {
    std::unique_ptr<LiveCheckWorker> worker(new LiveCheckWorker());
    auto thread = ThreadHandle::spawn(
        "subscription-live",
        [shared = worker->shared_](std::stop_token token) {
            std::stop_callback on_stop(token, [&shared] { shared->stop.store(true); });
            run_subscription_live_worker(shared->jobs, shared->results, shared->stop, token);
        },
        kLargeThreadStack);
    if (!thread) return thread_start_error("Worker directs", thread.error());
    worker->thread_ = std::move(thread).value();
    return worker;
}

LiveCheckWorker::~LiveCheckWorker() {
    thread_.request_stop();  // sets the stop flag through the body's stop callback and ends its wait
    thread_.join();
    shared_->jobs.close_and_discard();
    shared_->results.close_and_discard();
}

}  // namespace brisquelle
