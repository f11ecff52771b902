#pragma once
// The worker "subscription-news": one followed channel's feed at a time, downloaded with curl, read and stored
// in the library through a connection of its own per job.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/subscriptions.h"
#include "platform/channel.h"
#include "platform/queue_worker.h"
#include "platform/result.h"
#include "tools/process/process_runner.h"

namespace brisquelle {

inline constexpr std::uint64_t kFeedDownloadTimeLimitSeconds = 15;

struct FeedRefreshJob {
    SubscriptionRow channel;
};

struct FeedRefreshResult {
    Status outcome;  // success also when the channel is no longer followed
    std::string channel_id;
};

using FeedJobQueue = Channel<FeedRefreshJob>;        // capacity 1
using FeedResultQueue = Channel<FeedRefreshResult>;  // capacity 1

// Wall-clock Unix seconds (0 before 1970); tests move it by hand.
using UnixSecondsSource = std::function<std::int64_t()>;
std::int64_t unix_seconds_now();

// The 18 curl arguments of one feed download (the runner puts its certificate arguments in front).
std::vector<std::string> feed_curl_arguments(std::string_view channel_id);

// Splits curl's output at its last line feed and checks the write-out line ("200 text/xml; …"); the body.
[[nodiscard]] Result<std::string_view> feed_body_from_download(std::string_view output);

// One job from the existence test to the stored cache; never fails as an exception.
FeedRefreshResult process_feed_refresh_job(const std::filesystem::path& library, const FeedRefreshJob& job,
                                           const CancelFlag& stop, const UnixSecondsSource& now);

// UI thread (owner). Starts "subscription-news", which sleeps until a job comes; releasing it stops the worker
// (which also cancels the running curl), joins the thread, then drops the queues.
class FeedRefreshWorker {
public:
    [[nodiscard]] static Result<std::unique_ptr<FeedRefreshWorker>> start(std::filesystem::path library,
                                                                          UnixSecondsSource now = unix_seconds_now);

    FeedJobQueue& jobs() { return worker_.jobs(); }
    FeedResultQueue& results() { return worker_.outputs(); }

private:
    explicit FeedRefreshWorker(QueueWorker<FeedRefreshJob, FeedRefreshResult> worker) : worker_(std::move(worker)) {}
    QueueWorker<FeedRefreshJob, FeedRefreshResult> worker_;
};

}  // namespace brisquelle
