#pragma once
// The engine worker "youtube-engine-updater": commands in through a one-slot queue, statuses out through an
// unbounded channel that the UI tick drains. Nothing contacts the release service without a command.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "platform/clock.h"
#include "platform/result.h"
#include "platform/threads.h"
#include "tools/engine/engine_operations.h"
#include "tools/engine/engine_store.h"

namespace brisquelle {

enum class EngineCommand : std::uint8_t { Check = 0, Install = 1, Rollback = 2 };

// The store could not be built; sent once, then the worker ends.
struct EngineStoreFailed {
    std::string message;
};
using EngineReport = std::variant<EngineStatus, EngineStoreFailed>;

// Thread-safe. Holds at most one command; closed by the sender when it leaves and by the worker when it ends.
class EngineCommandQueue {
public:
    // False when the slot is taken or the queue is closed.
    bool try_push(EngineCommand command);
    // The command, or nullopt once `timeout` passes or the queue is closed (see closed()).
    std::optional<EngineCommand> wait_for(Duration timeout);
    void close();
    bool closed() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<EngineCommand> slot_;
    bool closed_ = false;
};

// Thread-safe. Unbounded.
class EngineReportChannel {
public:
    void send(EngineReport report);
    std::optional<EngineReport> try_receive();
    // Waits at most `timeout` for a report (console use and tests; the UI tick never waits).
    std::optional<EngineReport> receive_for(Duration timeout);

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<EngineReport> reports_;
};

// Queues a command without waiting: "Une opération du moteur est déjà en cours." when the slot is taken or the
// worker has ended.
[[nodiscard]] Status request_engine_operation(EngineCommandQueue& commands, EngineCommand command);

using EngineStoreSource = std::function<Result<EngineStore*>()>;

// Body of the worker thread. `stop` cancels the operation in progress and ends the worker within 100 ms when idle.
void engine_update_worker(const EngineStoreSource& store_source, EngineReportChannel& reports,
                          EngineCommandQueue& commands, const CancelFlag& stop);

// UI thread (owner). Starts the worker; releasing it sets the stop flag, joins the thread, then drops the queues.
class EngineUpdater {
public:
    [[nodiscard]] static Result<std::unique_ptr<EngineUpdater>> start(EngineStoreSource store_source =
                                                                          shared_engine_store);
    ~EngineUpdater();
    EngineUpdater(const EngineUpdater&) = delete;
    EngineUpdater& operator=(const EngineUpdater&) = delete;

    [[nodiscard]] Status request(EngineCommand command) { return request_engine_operation(shared_->commands, command); }
    EngineReportChannel& reports() { return shared_->reports; }

private:
    struct Shared {
        EngineCommandQueue commands;
        EngineReportChannel reports;
        CancelFlag stop{false};
    };
    EngineUpdater() = default;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    ThreadHandle thread_;
};

}  // namespace brisquelle
