#include "tools/engine/engine_updater.h"

namespace brisquelle {
namespace {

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

using EngineWorker = QueueWorker<EngineCommand, EngineReport>;

// The worker's body once it may begin. Stopping it cancels the operation in progress and ends its wait.
void run_engine_updates(const EngineStoreSource& store_source, EngineWorkerEnd& end, EngineWorker::Context& worker) {
    auto store = store_source();
    if (!store) {
        // Closed before the report goes out: a request made once the report is seen is refused with this text.
        end.set(store.error().message);
        worker.jobs().close_and_discard();
        worker.send(EngineStoreFailed{store.error().message});
        return;
    }
    {
        auto context = (*store)->lock_context();
        std::string first = context->notice.value_or("Vérification en ligne uniquement sur votre demande.");
        worker.send(build_engine_status(*context, (*store)->selection(), std::move(first)));
    }
    while (const std::optional<EngineCommand> command = worker.next_job()) {
        auto context = (*store)->lock_context();
        auto outcome = run_command(**store, context, *command, (*store)->selection(), &worker.cancel());
        std::string message =
            outcome ? std::move(outcome).value() : std::string(kUpdatePrefix) + std::move(outcome).error().message;
        worker.send(build_engine_status(*context, (*store)->selection(), std::move(message)));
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

Status request_engine_operation(EngineCommandQueue& commands, const EngineWorkerEnd& end, EngineCommand command) {
    const SendOutcome sent = commands.try_send(command);
    if (sent == SendOutcome::Sent) return {};
    // A worker stopped at shutdown leaves no text; nothing asks for an operation then.
    if (sent == SendOutcome::Closed) {
        if (std::string ended = end.text(); !ended.empty()) return error(std::move(ended));
    }
    return error("Une opération du moteur est déjà en cours.");
}

Result<std::unique_ptr<EngineUpdater>> EngineUpdater::start(EngineStoreSource store_source, bool held) {
    std::unique_ptr<EngineUpdater> updater(new EngineUpdater());
    if (!held) updater->begin();
    auto started = EngineWorker::start(
        {.thread_name = "youtube-engine-updater", .start_label = "Thread de mise à jour du moteur"},
        [source = std::move(store_source), begin = &updater->begin_, end = &updater->end_](auto& worker) {
            if (!begin->receive(worker.stop_token())) return;  // stopped while held
            run_engine_updates(source, *end, worker);
        });
    if (!started) return std::move(started).error();
    updater->worker_ = std::move(started).value();
    return updater;
}

}  // namespace brisquelle
