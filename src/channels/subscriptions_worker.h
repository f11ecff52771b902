#pragma once
// The worker "subscriptions": follows, channel pages, newest videos, logos and name refreshes, one request at a
// time in order of arrival.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "channels/subscription_messages.h"
#include "platform/channel.h"
#include "platform/queue_worker.h"
#include "platform/result.h"
#include "tools/process/process_runner.h"

namespace brisquelle {

inline constexpr std::size_t kSubscriptionRequestCapacity = 8;
inline constexpr std::size_t kSubscriptionReplyCapacity = 4;
inline constexpr std::uint64_t kChannelPageSize = 12;

using SubscriptionRequestQueue = Channel<SubscriptionRequest>;
using SubscriptionReplyQueue = Channel<SubscriptionReply>;

// Queues without waiting; "Trop de demandes d’abonnement. Patientez puis réessayez." when full or closed.
[[nodiscard]] Status submit_subscription_request(SubscriptionRequestQueue& requests, SubscriptionRequest request);

// The work of one request on the worker thread; `logo_folder` is where logos are cached.
SubscriptionReply run_subscription_request(const SubscriptionRequest& request, const CancelFlag& cancel,
                                           const std::filesystem::path& logo_folder);

// UI thread (owner). Starts "subscriptions", which sleeps until a request comes; releasing it stops the worker
// (which also cancels the running child), joins the thread, then drops the queues. Requests still queued then get
// no reply.
class SubscriptionsWorker {
public:
    [[nodiscard]] static Result<std::unique_ptr<SubscriptionsWorker>> start(std::filesystem::path logo_folder);

    [[nodiscard]] Status submit(SubscriptionRequest request) {
        return submit_subscription_request(worker_.jobs(), std::move(request));
    }
    SubscriptionRequestQueue& requests() { return worker_.jobs(); }
    SubscriptionReplyQueue& replies() { return worker_.outputs(); }

private:
    explicit SubscriptionsWorker(QueueWorker<SubscriptionRequest, SubscriptionReply> worker)
        : worker_(std::move(worker)) {}
    QueueWorker<SubscriptionRequest, SubscriptionReply> worker_;
};

}  // namespace brisquelle
