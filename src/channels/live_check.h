#pragma once
// The worker "subscription-live": the "/streams" tab of each followed channel, keeping the entries live now.

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/video_entry.h"
#include "library/subscriptions.h"
#include "platform/channel.h"
#include "platform/queue_worker.h"
#include "platform/result.h"
#include "tools/process/process_runner.h"

namespace brisquelle {

inline constexpr std::uint64_t kLiveListingLimit = 32;

struct LiveCheckJob {
    std::vector<SubscriptionRow> channels;  // most recently followed first; only the ids are used
};

struct LiveCheckResult {
    std::string channel_id;
    Result<std::vector<VideoEntry>> outcome = Error{};  // the channel's live videos, possibly none
};

using LiveJobQueue = Channel<LiveCheckJob>;        // capacity 1
using LiveResultQueue = Channel<LiveCheckResult>;  // capacity 2

// The next entry of [position, end) that is live now and whose id was not seen yet (the id is added); a copy.
std::optional<nlohmann::json> next_live_entry(nlohmann::json::const_iterator& position,
                                              nlohmann::json::const_iterator end,
                                              std::unordered_set<std::string>& seen);

// One channel's live videos (empty duration labels).
[[nodiscard]] Result<std::vector<VideoEntry>> check_channel_lives(std::string_view channel_id,
                                                                  const CancelFlag& cancel);

// UI thread (owner). Starts "subscription-live", which sleeps until a job comes and answers once per channel;
// releasing it stops the worker (which also cancels the running yt-dlp), joins the thread, then drops the queues.
class LiveCheckWorker {
public:
    [[nodiscard]] static Result<std::unique_ptr<LiveCheckWorker>> start();

    LiveJobQueue& jobs() { return worker_.jobs(); }
    LiveResultQueue& results() { return worker_.outputs(); }

private:
    explicit LiveCheckWorker(QueueWorker<LiveCheckJob, LiveCheckResult> worker) : worker_(std::move(worker)) {}
    QueueWorker<LiveCheckJob, LiveCheckResult> worker_;
};

}  // namespace brisquelle
