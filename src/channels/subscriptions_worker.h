#pragma once
// The worker "subscriptions": follows, channel pages, newest videos, logos and name refreshes, one request at a
// time in order of arrival.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "channels/subscription_messages.h"
#include "platform/channel.h"
#include "platform/result.h"
#include "platform/threads.h"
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

// Body of the worker thread: sleeps until a request comes or `wake` is stopped (which also sets `stop`).
void run_subscriptions_worker(SubscriptionRequestQueue& requests, SubscriptionReplyQueue& replies,
                              const CancelFlag& stop, const std::filesystem::path& logo_folder,
                              std::stop_token wake);

// UI thread (owner). Starts "subscriptions"; releasing it sets the stop flag (also the running child's cancel
// flag), joins the thread, then drops the queues. Requests still queued then get no reply.
class SubscriptionsWorker {
public:
    [[nodiscard]] static Result<std::unique_ptr<SubscriptionsWorker>> start(std::filesystem::path logo_folder);
    ~SubscriptionsWorker();
    SubscriptionsWorker(const SubscriptionsWorker&) = delete;
    SubscriptionsWorker& operator=(const SubscriptionsWorker&) = delete;

    [[nodiscard]] Status submit(SubscriptionRequest request) {
        return submit_subscription_request(shared_->requests, std::move(request));
    }
    SubscriptionRequestQueue& requests() { return shared_->requests; }
    SubscriptionReplyQueue& replies() { return shared_->replies; }

private:
    struct Shared {
        SubscriptionRequestQueue requests{kSubscriptionRequestCapacity};
        SubscriptionReplyQueue replies{kSubscriptionReplyCapacity};
        CancelFlag stop{false};
    };
    SubscriptionsWorker() = default;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    ThreadHandle thread_;
};

}  // namespace brisquelle
