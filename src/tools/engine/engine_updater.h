#pragma once
// The engine worker "youtube-engine-updater": commands in through a queue that holds one command (and one request to
// report state.json read again), statuses out through an unbounded channel that the UI tick drains. Nothing
// contacts the release service without a command.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "platform/channel.h"
#include "platform/clock.h"
#include "platform/queue_worker.h"
#include "platform/result.h"
#include "tools/engine/engine_operations.h"
#include "tools/engine/engine_store.h"

namespace brisquelle {

enum class EngineCommand : std::uint8_t { Check = 0, Install = 1, Rollback = 2 };

// The store could not be built; sent once, then the worker ends.
struct EngineStoreFailed {
    std::string message;
};
// The status of the store as state.json holds it now (another instance may have changed it), asked for when the
// settings page is shown; the message is the last one, or the read's error. It answers no command.
struct EngineStateShown {
    EngineStatus status;
};
using EngineReport = std::variant<EngineStatus, EngineStoreFailed, EngineStateShown>;

// A request to read state.json again and report it.
struct EngineStateRequest {};
using EngineJob = std::variant<EngineCommand, EngineStateRequest>;

// Holds at most one command and one state request; closed (and emptied) by the sender when it leaves and by the
// worker when it ends.
using EngineJobQueue = Channel<EngineJob>;
// Unbounded; the UI tick takes reports without waiting.
using EngineReportChannel = Channel<EngineReport>;

// Why the worker ended, written before it closes its queue, for the requests that the closed queue refuses.
// Thread-safe.
class EngineWorkerEnd {
public:
    void set(std::string text);
    std::string text() const;

private:
    mutable std::mutex mutex_;
    std::string text_;
};

// What the UI side has queued and the worker not yet taken: one command at most, one state request at most.
// Thread-safe.
struct EngineQueued {
    std::atomic<bool> command{false};
    std::atomic<bool> state_request{false};
};

// Queues a command without waiting: "Une opération du moteur est déjà en cours." when a command is queued already;
// once the worker has ended, the text it ended with (the store's own failure).
[[nodiscard]] Status request_engine_operation(EngineJobQueue& jobs, EngineQueued& queued, const EngineWorkerEnd& end,
                                              EngineCommand command);

using EngineStoreSource = std::function<Result<EngineStore*>()>;

// UI thread (owner). Starts the worker, which sleeps until a command comes; releasing it stops the worker (which
// cancels the operation in progress), joins the thread, then drops the queues. Started `held`, the worker waits
// for `begin` before its first step (the engine selection, which runs the engine), so that the window's first
// frame does not share the processor with it.
class EngineUpdater {
public:
    [[nodiscard]] static Result<std::unique_ptr<EngineUpdater>> start(
        EngineStoreSource store_source = shared_engine_store, bool held = false);
    // Lets a held worker begin; later calls do nothing.
    void begin() { (void)begin_.try_send(true); }
    EngineUpdater(const EngineUpdater&) = delete;
    EngineUpdater& operator=(const EngineUpdater&) = delete;

    [[nodiscard]] Status request(EngineCommand command) {
        return request_engine_operation(worker_.jobs(), queued_, end_, command);
    }
    // Asks for an EngineStateShown report, unless one is asked for already; nothing once the worker has ended.
    void request_state();
    EngineReportChannel& reports() { return worker_.outputs(); }

private:
    EngineUpdater() = default;
    EngineWorkerEnd end_;
    EngineQueued queued_;
    Channel<bool> begin_{1};
    // Declared last: its release joins the thread before the members the thread reads go.
    QueueWorker<EngineJob, EngineReport> worker_;
};

}  // namespace brisquelle
