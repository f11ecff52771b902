/*
 * Turns the engine buttons of the settings page into requests to the updater and shows its
 * reports, at most one per tick. The window's busy flag ties the two sides together:
 * start_operation() raises it when a request is accepted and refuses others while it is up, and
 * tick() lowers it when the operation's report arrives.
 */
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
    // Another instance may have checked, installed or rolled back since: the page shows state.json as it is now.
    QObject::connect(w, &MainWindow::settings_open_changed, w, [this] {
        // The change signal gives no direction, so the flag is read and a closing page asks for
        // nothing.
        if (guard_() && window_.settings_open()) updater_->request_state();
    });
}

void EngineController::start_operation(EngineCommand command) {
    if (!guard_() || window_.engine_busy()) return;
    Status requested = updater_->request(command);
    if (requested) {
        window_.set_engine_busy(true);
        window_.set_engine_message(
            QStringLiteral("Opération du moteur en arrière-plan… Lecture et navigation disponibles."));
    } else {
        // A refused request leaves the busy flag down, so another can be tried at once.
        window_.set_engine_message(q(requested.error().message));
    }
}

void EngineController::show_status(const EngineStatus& status) {
    window_.set_engine_summary(q(status.version_text));
    window_.set_engine_last_check(q(status.last_check_text));
    window_.set_engine_update_available(status.update_available);
    window_.set_engine_rollback_available(status.rollback_available);
    window_.set_engine_message(q(status.message));
}

void EngineController::tick() {
    auto report = updater_->reports().try_receive();
    if (!report) return;
    // A state read again answers no command: an operation that is queued or runs stays busy.
    if (const auto* shown = std::get_if<EngineStateShown>(&*report)) {
        if (!window_.engine_busy()) show_status(shown->status);
        return;
    }
    // Lowered before the kind of report is looked at, so a failure ends the operation as a success
    // does.
    window_.set_engine_busy(false);
    if (const auto* status = std::get_if<EngineStatus>(&*report)) {
        show_status(*status);
    } else {
        // std::get throws on any other alternative, so a new kind of report needs its own branch
        // above.
        window_.set_engine_message(q(std::get<EngineStoreFailed>(*report).message));
    }
}

}  // namespace brisquelle
