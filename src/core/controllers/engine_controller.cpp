#include "core/controllers/engine_controller.h"

#include "core/main_window/main_window.h"
#include "core/rows/labels.h"

namespace brisquelle {

void EngineController::wire_callbacks() {
    MainWindow* w = &window_;
    QObject::connect(w, &MainWindow::engine_check_requested, w, [this] { start_operation(EngineCommand::Check); });
    QObject::connect(w, &MainWindow::engine_install_requested, w,
                     [this] { start_operation(EngineCommand::Install); });
    QObject::connect(w, &MainWindow::engine_rollback_requested, w,
                     [this] { start_operation(EngineCommand::Rollback); });
}

void EngineController::start_operation(EngineCommand command) {
    if (!guard_() || window_.engine_busy()) return;
    Status requested = updater_->request(command);
    if (requested) {
        window_.set_engine_busy(true);
        window_.set_engine_message(
            QStringLiteral("Opération du moteur en arrière-plan… Lecture et navigation disponibles."));
    } else {
        window_.set_engine_message(q(requested.error().message));
    }
}

void EngineController::tick() {
    auto report = updater_->reports().try_receive();
    if (!report) return;
    window_.set_engine_busy(false);
    if (const auto* status = std::get_if<EngineStatus>(&*report)) {
        window_.set_engine_summary(q(status->version_text));
        window_.set_engine_last_check(q(status->last_check_text));
        window_.set_engine_update_available(status->update_available);
        window_.set_engine_rollback_available(status->rollback_available);
        window_.set_engine_message(q(status->message));
    } else {
        window_.set_engine_message(q(std::get<EngineStoreFailed>(*report).message));
    }
}

}  // namespace brisquelle
