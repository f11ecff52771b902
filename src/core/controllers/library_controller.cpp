#include "core/controllers/library_controller.h"

#include "base/ids.h"
#include "core/controllers/channel_pages.h"
#include "core/controllers/run_context.h"
#include "core/controllers/video_grid.h"
#include "core/rows/labels.h"

namespace brisquelle {
namespace {

// Sets the favourite flag of the rows of a video in place.
void set_favourite_rows(VideoItemModel& model, const QString& id, bool favourite) {
    const std::vector<VideoItem>& rows = model.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].id != id || rows[i].favorite == favourite) continue;
        VideoItem row = rows[i];
        row.favorite = favourite;
        model.set_row(static_cast<int>(i), std::move(row));
    }
}

}  // namespace

void LibraryController::wire_callbacks() {
    MainWindow* w = &run_.window;
    QObject::connect(w, &MainWindow::tile_favorite_toggled, w, [this](int index) { on_tile_favorite(index); });
    QObject::connect(w, &MainWindow::history_clear_requested, w, [this] { on_clear_history(); });
}

Result<LibraryVideos> LibraryController::read_list(LibraryList list) {
    std::optional<ListRead>& last = kept(list).read;
    const DataVersion version = read_data_version(run_.library);
    // A version whose pragma failed tells nothing of the other connections' writes.
    if (last && last->version == version && version.data_version != 0) return last->videos;
    last.reset();
    Result<LibraryVideos> listed = read_library_videos(run_.library, list);
    if (listed) last = ListRead{version, *listed};
    return listed;
}

void LibraryController::read_ahead() {
    if (reading_ahead_) return;
    const DataVersion version = read_data_version(run_.library);
    if (version.data_version == 0) return;
    for (LibraryList list : {LibraryList::History, LibraryList::Favorites}) {
        KeptList& list_kept = kept(list);
        if ((list_kept.read && list_kept.read->version == version) || list_kept.read_ahead_for == version) continue;
        list_kept.read_ahead_for = version;
        reading_ahead_ = run_.background
                             .start("library-read", {},
                                    [results = run_.results, path = library_path_, list, version] {
                                        Result<LibraryConnection> db = open_library(path);
                                        Result<LibraryVideos> videos =
                                            db ? read_library_videos(*db, list) : Result<LibraryVideos>(db.error());
                                        results->try_send(WorkerResult{ListReadAhead{list, version, std::move(videos)}});
                                    })
                             .ok();
        return;
    }
}

void LibraryController::apply_read_ahead(ListReadAhead done) {
    reading_ahead_ = false;
    if (!done.videos || read_data_version(run_.library) != done.version) return;
    kept(done.list).read = ListRead{done.version, std::move(done.videos).value()};
}

void LibraryController::show_list(LibraryList list, VideoGrid::RowsRead read) {
    auto listed = read_list(list);
    if (!listed) {
        run_.window.set_status_text(q(listed.error().message));
        return;
    }
    grid_.show(std::move(*listed), read);
    run_.window.set_status_text(grid_.entries().empty()
                                    ? QStringLiteral("Votre bibliothèque est vide. Lancez une recherche.")
                                    : QStringLiteral("Bibliothèque locale"));
}

void LibraryController::on_history_written() {
    if (run_.window.current_page() == QStringLiteral("Historique") && !run_.window.settings_open()) {
        show_list(LibraryList::History, VideoGrid::RowsRead::SameListAgain);
    }
}

void LibraryController::toggle_favourite(const VideoEntry& entry) {
    if (!is_video_id(entry.id)) return;
    const LibraryConnection& db = run_.library;
    MainWindow& window = run_.window;
    auto fail = [&window](const Error& error) { window.set_notice_text(q(error.message)); };
    {
        auto transaction = Transaction::begin(db);
        if (!transaction) return fail(transaction.error());
        if (Status s = upsert_video(db, entry); !s) return fail(s.error());
        auto exists = favorite_exists(db, entry.id);
        if (!exists) return fail(exists.error());
        auto change = Statement::prepare(db, *exists ? "DELETE FROM favorites WHERE id=?1"
                                                     : "INSERT INTO favorites(id) VALUES(?1)");
        if (!change) return fail(change.error());
        if (Status s = change->bind_text(1, entry.id); !s) return fail(s.error());
        if (Status s = change->run(); !s) return fail(s.error());
        if (is_channel_id(entry.channel_id)) {
            auto link = Statement::prepare(db,
                                           "INSERT INTO video_channels VALUES(?1,?2) ON CONFLICT(video_id) DO UPDATE "
                                           "SET channel_id=excluded.channel_id");
            if (!link) return fail(link.error());
            if (Status s = link->bind_text(1, entry.id); !s) return fail(s.error());
            if (Status s = link->bind_text(2, entry.channel_id); !s) return fail(s.error());
            if (Status s = link->run(); !s) return fail(s.error());
        }
        if (Status s = transaction->commit(); !s) return fail(s.error());
    }
    auto now_favourite = favorite_exists(db, entry.id);
    const bool favourite = now_favourite && *now_favourite;
    window.set_notice_text(favourite ? QStringLiteral("Ajoutée aux favoris") : QStringLiteral("Retirée des favoris"));
    if (current_video_ && current_video_->id == entry.id) window.set_current_video_favorite(favourite);
    const QString id = q(entry.id);
    bool reloaded = false;
    if (window.current_page() == QStringLiteral("Favoris")) {
        if (auto listed = read_list(LibraryList::Favorites)) {
            grid_.show(std::move(*listed), VideoGrid::RowsRead::SameListAgain);
            reloaded = true;
        }
    }
    // Elsewhere, and when the favourites cannot be read again, the rows shown take the new flag.
    if (!reloaded) {
        set_favourite_rows(*window.video_list(), id, favourite);
        set_favourite_rows(*window.watch_suggestions(), id, favourite);
    }
    channel_pages_.forget_data_version();
}

void LibraryController::on_clear_history() {
    if (!run_.guard()) return;
    const LibraryConnection& db = run_.library;
    auto fail = [this](const Error& error) { run_.window.set_status_text(q(error.message)); };
    // A video loaded just before would otherwise come back into the history once its queued view is written.
    saver_.wait_until_written();
    {
        auto transaction = Transaction::begin(db);
        if (!transaction) return fail(transaction.error());
        if (Status s = db.execute("DELETE FROM playback_progress"); !s) return fail(s.error());
        if (Status s = db.execute("DELETE FROM history"); !s) return fail(s.error());
        if (Status s = transaction->commit(); !s) return fail(s.error());
    }
    if (Status s = db.execute("DELETE FROM videos WHERE id NOT IN (SELECT id FROM favorites UNION SELECT id FROM "
                              "history UNION SELECT video_id FROM subscription_items)");
        !s) {
        return fail(s.error());
    }
    if (Status s = db.execute("VACUUM"); !s) return fail(s.error());
    run_.window.set_status_text(QStringLiteral("Historique effacé. Vos favoris sont conservés."));
}

void LibraryController::on_tile_favorite(int index) {
    const std::vector<VideoEntry>& entries = grid_.entries();
    if (!run_.guard() || index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
    toggle_favourite(VideoEntry(entries[static_cast<std::size_t>(index)]));
}

}  // namespace brisquelle
