/*
 * Runs engine commands one at a time on a worker thread and reports a status after each. A request
 * raises its flag in EngineQueued and then queues a job; the worker lowers the flag when it takes
 * the job, so one more request of that kind can wait while the first runs. The store's context
 * mutex is held through a whole command but not while waiting for the next. If the store cannot be
 * built, the reason is kept in EngineWorkerEnd so that later requests can be refused with it.
 */
#include "tools/engine/engine_updater.h"

#include "tools/engine/engine_state.h"

namespace brisquelle {
namespace {

// Install and rollback receive the held access itself, since changing the selection requires it; a
// check needs only the context and the version in use.
Result<std::string> run_command(EngineStore& store, const EngineStore::ContextAccess& context,
                                EngineCommand command, const EngineSelection& in_use, const CancelFlag* cancel) {
    switch (command) {
        case EngineCommand::Check:
            return check_engine_update(*context, in_use.version, cancel);
        case EngineCommand::Install:
            return install_engine_update(store, context, cancel);
        case EngineCommand::Rollback:
            return rollback_engine(store, context, cancel);
    }
    return error("Commande du moteur inconnue");
}

using EngineWorker = QueueWorker<EngineJob, EngineReport>;

// The status of state.json as it is now, with the last message; a file that does not read keeps the state held and
// says why.
EngineStateShown state_on_disk(EngineStore& store, const std::string& last_message) {
    // Taken before selection() takes the selection lock, in the store's lock order.
    auto context = store.lock_context();
    auto state = read_engine_state(context->root);
    std::string message = last_message;
    if (state) {
        context->state = std::move(state).value();
    } else {
        // Only this report carries the read error; the caller's last message stays as it was for
        // the next one.
        message = std::move(state).error().message;
    }
    return EngineStateShown{build_engine_status(*context, store.selection(), std::move(message))};
}

// The worker's body once it may begin. Stopping it cancels the operation in progress and ends its wait.
void run_engine_updates(const EngineStoreSource& store_source, EngineWorkerEnd& end, EngineQueued& queued,
                        EngineWorker::Context& worker) {
    auto store = store_source();
    if (!store) {
        // Closed before the report goes out: a request made once the report is seen is refused with this text.
        end.set(store.error().message);
        worker.jobs().close_and_discard();
        worker.send(EngineStoreFailed{store.error().message});
        return;
    }
    std::string last_message;
    {
        // The block ends the lock before next_job() waits; otherwise an idle worker would keep
        // other users of the context out.
        auto context = (*store)->lock_context();
        last_message = context->notice.value_or("Vérification en ligne uniquement sur votre demande.");
        worker.send(build_engine_status(*context, (*store)->selection(), last_message));
    }
    while (const std::optional<EngineJob> job = worker.next_job()) {
        if (std::holds_alternative<EngineStateRequest>(*job)) {
            // Lowered before the file is read, so a request arriving during the read queues
            // another one instead of being dropped.
            queued.state_request = false;
            worker.send(state_on_disk(**store, last_message));
            continue;
        }
        queued.command = false;
        auto context = (*store)->lock_context();
        // selection() returns a copy, so the command sees the engine that was in use when it
        // began, even if it replaces the selection.
        auto outcome =
            run_command(**store, context, std::get<EngineCommand>(*job), (*store)->selection(), &worker.cancel());
        // A failed command does not end the worker: its error becomes the message of the next
        // status.
        last_message =
            outcome ? std::move(outcome).value() : std::string(kUpdatePrefix) + std::move(outcome).error().message;
        worker.send(build_engine_status(*context, (*store)->selection(), last_message));
    }
}

}  // namespace

void EngineWorkerEnd::set(std::string text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
}

std::string EngineWorkerEnd::text() const {
    std::lock_guard lock(mutex_);
    return text_;
}

Status request_engine_operation(EngineJobQueue& jobs, EngineQueued& queued, const EngineWorkerEnd& end,
                                EngineCommand command) {
    // Full is the starting value so that a command already waiting leads to the busy message.
    SendOutcome sent = SendOutcome::Full;
    if (!queued.command.exchange(true)) {
        sent = jobs.try_send(EngineJob{command});
        if (sent == SendOutcome::Sent) return {};
        // The job was not queued, so no worker will lower the flag; left raised, it would block
        // later commands.
        queued.command = false;
    } else if (jobs.closed()) {
        // Closing the queue can discard a waiting command and leave its flag raised, so the queue
        // must be asked too.
        sent = SendOutcome::Closed;
    }
    // A worker stopped at shutdown leaves no text; nothing asks for an operation then.
    if (sent == SendOutcome::Closed) {
        if (std::string ended = end.text(); !ended.empty()) return error(std::move(ended));
    }
    return error("Une opération du moteur est déjà en cours.");
}

void EngineUpdater::request_state() {
    if (queued_.state_request.exchange(true)) return;
    if (worker_.jobs().try_send(EngineJob{EngineStateRequest{}}) != SendOutcome::Sent) queued_.state_request = false;
}

Result<std::unique_ptr<EngineUpdater>> EngineUpdater::start(EngineStoreSource store_source, bool held) {
    std::unique_ptr<EngineUpdater> updater(new EngineUpdater());
    // The signal waits in the one-place channel until the thread receives it, so it can be sent
    // before the thread exists.
    if (!held) updater->begin();
    // The two places match the two flags, one command and one state request. The lambda keeps
    // pointers to members, which stay valid because the updater lives on the heap and joins the
    // thread before they go.
    auto started = EngineWorker::start(
        {.thread_name = "youtube-engine-updater", .start_label = "Thread de mise à jour du moteur", .job_capacity = 2},
        [source = std::move(store_source), begin = &updater->begin_, end = &updater->end_,
         queued = &updater->queued_](auto& worker) {
            if (!begin->receive(worker.stop_token())) return;  // stopped while held
            run_engine_updates(source, *end, *queued, worker);
        });
    if (!started) return std::move(started).error();
    updater->worker_ = std::move(started).value();
    return updater;
}

}  // namespace brisquelle
