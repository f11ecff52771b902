// Handlers of the settings page and the library: the history switch, the buffer choice, clearing the history,
// a tile's favourite and the engine operations.

#include <fmt/format.h>

#include "core/app.h"
#include "library/settings.h"

namespace brisquelle {
namespace {

// The target duration of one buffer choice, with its memory limits ahead of and behind the playing
// position, in MiB for each demuxer.
struct BufferBudget {
    unsigned seconds, forward_mib, backward_mib;
};

BufferBudget budget_for(unsigned seconds) {
    if (seconds == 15) return {15, 32, 4};
    if (seconds == 60) return {60, 128, 16};
    // Any value other than 15 or 60 gets the 30 second budget, so an unexpected stored value such
    // as 45 gives {30, 64, 8}.
    return {30, 64, 8};
}

}  // namespace

void App::set_buffer_window(unsigned seconds) {
    const BufferBudget b = budget_for(seconds);
    // The selected index is derived from the budget rather than the argument, so the choice and
    // the summary agree: 45 falls back to 30 seconds and selects index 1.
    main_window_.set_buffer_choice(b.seconds == 15 ? 0 : b.seconds == 60 ? 2 : 1);
    main_window_.set_buffer_summary(QString::fromStdString(
        fmt::format("Tampon cible {} s : {} Mio avant, {} Mio arrière par démuxeur. Démarrage sans attendre le "
                    "remplissage complet.",
                    b.seconds, b.forward_mib, b.backward_mib)));
}

void App::on_history_setting(bool on) {
    // The setting is written before the guard is asked, since only the error message needs the
    // window. A successful write shows nothing.
    Status written = write_history_enabled(*db_, on);
    if (!written && guard()) main_window_.set_status_text(QString::fromStdString(written.error().message));
}

void App::on_buffer_setting(int index) {
    if (!guard()) return;
    std::string message = "Choix de tampon invalide.";
    // Indexes 0, 1 and 2 stand for 15, 30 and 60 seconds. An index outside that range skips the
    // write and falls through with the "invalid" message, while a failed write falls through with
    // the database's own text.
    if (index >= 0 && index <= 2) {
        const unsigned seconds = index == 0 ? 15 : index == 1 ? 30 : 60;
        Status written = write_buffer_seconds(*db_, seconds);
        if (written) {
            set_buffer_window(seconds);
            return;
        }
        message = written.error().message;
    }
    // The refused choice must not stay selected, so the stored value is read back and shown again.
    // If that read fails too, 30 seconds is assumed, which selects index 1. The summary line then
    // carries the error in place of the budget.
    auto stored = read_buffer_seconds(*db_);
    const unsigned seconds = stored ? *stored : 30;
    main_window_.set_buffer_choice(seconds == 60 ? 2 : seconds == 15 ? 0 : 1);
    main_window_.set_buffer_summary(QString::fromStdString(message));
}

void App::on_clear_history() {
    if (!guard()) return;
    auto fail = [this](const Error& error) { main_window_.set_status_text(QString::fromStdString(error.message)); };
    {
        // Progress and history are emptied together or not at all. The inner block ends the
        // transaction's lifetime before the VACUUM below, which SQLite refuses to run inside an
        // open transaction.
        auto transaction = Transaction::begin(*db_);
        if (!transaction) return fail(transaction.error());
        if (Status s = db_->execute("DELETE FROM playback_progress"); !s) return fail(s.error());
        if (Status s = db_->execute("DELETE FROM history"); !s) return fail(s.error());
        if (Status s = transaction->commit(); !s) return fail(s.error());
    }
    // Videos still named by a favourite or a subscription item are kept. Favourites reference
    // videos without a cascade, so deleting one would fail; subscription items do cascade, so the
    // feed would lose entries. An error from here on is reported, but the history is already
    // cleared.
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
    // The entry is passed as a copy, so it stays valid even if shown_ is rebuilt during the call.
    toggle_favourite(VideoEntry(shown_[static_cast<std::size_t>(index)]));
}

void App::start_engine_operation(EngineCommand command) {
    if (!guard() || main_window_.engine_busy() || !engine_updater_) return;
    Status requested = engine_updater_->request(command);
    // The busy flag is raised only once the request has been accepted. While it is up, further
    // operations are ignored by the test above; a refused request leaves the controls usable and
    // shows the reason.
    if (requested) {
        main_window_.set_engine_busy(true);
        main_window_.set_engine_message(
            QStringLiteral("Opération du moteur en arrière-plan… Lecture et navigation disponibles."));
    } else {
        main_window_.set_engine_message(QString::fromStdString(requested.error().message));
    }
}

}  // namespace brisquelle
