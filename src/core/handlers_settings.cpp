// Handlers of the library and the settings page's engine section: clearing the history, a tile's favourite and
// the engine operations.

#include "core/app.h"

namespace brisquelle {

void App::on_clear_history() {
    if (!guard()) return;
    auto fail = [this](const Error& error) { main_window_.set_status_text(QString::fromStdString(error.message)); };
    {
        auto transaction = Transaction::begin(*db_);
        if (!transaction) return fail(transaction.error());
        if (Status s = db_->execute("DELETE FROM playback_progress"); !s) return fail(s.error());
        if (Status s = db_->execute("DELETE FROM history"); !s) return fail(s.error());
        if (Status s = transaction->commit(); !s) return fail(s.error());
    }
    if (Status s = db_->execute("DELETE FROM videos WHERE id NOT IN (SELECT id FROM favorites UNION SELECT id FROM "
                                "history UNION SELECT video_id FROM subscription_items)");
        !s) {
        return fail(s.error());
    }
    if (Status s = db_->execute("VACUUM"); !s) return fail(s.error());
    main_window_.set_status_text(QStringLiteral("Historique effacé. Vos favoris sont conservés."));
}

void App::on_tile_favorite(int index) {
    if (!guard() || index < 0 || static_cast<std::size_t>(index) >= shown_.size()) return;
    toggle_favourite(VideoEntry(shown_[static_cast<std::size_t>(index)]));
}

void App::start_engine_operation(EngineCommand command) {
    if (!guard() || main_window_.engine_busy() || !engine_updater_) return;
    Status requested = engine_updater_->request(command);
    if (requested) {
        main_window_.set_engine_busy(true);
        main_window_.set_engine_message(
            QStringLiteral("Opération du moteur en arrière-plan… Lecture et navigation disponibles."));
    } else {
        main_window_.set_engine_message(QString::fromStdString(requested.error().message));
    }
}

}  // namespace brisquelle
