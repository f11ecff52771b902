#include "tools/engine/engine_updater.h"

#include <stop_token>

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

void engine_update_worker(const EngineStoreSource& store_source, EngineReportChannel& reports,
                          EngineCommandQueue& commands, EngineWorkerEnd& end, const CancelFlag& stop,
                          std::stop_token wake) {
    // Later requests are refused at once whatever ends the worker.
    struct CloseOnExit {
        EngineCommandQueue& queue;
        ~CloseOnExit() { queue.close_and_discard(); }
    } close_on_exit{commands};

    auto store = store_source();
    if (!store) {
        // Closed before the report goes out: a request made once the report is seen is refused with this text.
        end.set(store.error().message);
        commands.close_and_discard();
        reports.send(EngineStoreFailed{store.error().message});
        return;
    }
    {
        auto context = (*store)->lock_context();
        std::string first = context->notice.value_or("Vérification en ligne uniquement sur votre demande.");
        reports.send(build_engine_status(*context, (*store)->selection(), std::move(first)));
    }
    while (!stop.load()) {
        const auto command = commands.receive(wake);
        if (!command) return;  // stopped, or closed and empty
        auto context = (*store)->lock_context();
        auto outcome = run_command(**store, context, *command, (*store)->selection(), &stop);
        std::string message =
            outcome ? std::move(outcome).value() : std::string(kUpdatePrefix) + std::move(outcome).error().message;
        reports.send(build_engine_status(*context, (*store)->selection(), std::move(message)));
    }
}

Result<std::unique_ptr<EngineUpdater>> EngineUpdater::start(EngineStoreSource store_source, bool held) {
    std::unique_ptr<EngineUpdater> updater(new EngineUpdater());
    if (!held) updater->begin();
    auto thread = ThreadHandle::spawn(
        "youtube-engine-updater",
        [shared = updater->shared_, source = std::move(store_source)](std::stop_token token) {
            std::stop_callback on_stop(token, [&shared] { shared->stop.store(true); });
            if (!shared->begin.receive(token)) return;  // stopped while held
            engine_update_worker(source, shared->reports, shared->commands, shared->end, shared->stop, token);
        },
        kLargeThreadStack);
    if (!thread) return thread_start_error("Thread de mise à jour du moteur", thread.error());
    updater->thread_ = std::move(thread).value();
    return updater;
}

EngineUpdater::~EngineUpdater() {
    thread_.request_stop();  // raises the cancel flag through the body's stop callback
    thread_.join();
    shared_->commands.close_and_discard();
}

}  // namespace brisquelle
