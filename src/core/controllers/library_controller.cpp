/*
 * Shows the history and the favourites, and turns favourite clicks and history clearing into
 * queued writes. read_list serves a kept copy while the library version is unchanged, and
 * read_ahead fills that copy from a background thread. A favourite choice shows at once through
 * pending_favourites_, which is laid over whatever the library returns until the outcome of its
 * write arrives. The apply methods take those outcomes and put the display back in line with the
 * library.
 */
#include "core/controllers/library_controller.h"

#include <fmt/format.h>

#include <algorithm>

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
        // Rows that already show the value are skipped, so the model gets no needless change.
        if (rows[i].id != id || rows[i].favorite == favourite) continue;
        // rows() gives read access only, so the change is made on a copy and handed back through
        // set_row.
        VideoItem row = rows[i];
        row.favorite = favourite;
        model.set_row(static_cast<int>(i), std::move(row));
    }
}

}  // namespace

// The window is also the context object, so the connections end with it. The lambdas hold this
// controller's address, so it must live as long as the window can send these signals.
void LibraryController::wire_callbacks() {
    MainWindow* w = &run_.window;
    QObject::connect(w, &MainWindow::tile_favorite_toggled, w, [this](int index) { on_tile_favorite(index); });
    QObject::connect(w, &MainWindow::history_clear_requested, w, [this] { on_clear_history(); });
}

Result<LibraryVideos> LibraryController::read_list(LibraryList list) {
    std::optional<ListRead>& last = kept(list).read;
    // Read before the rows. If another connection writes in between, the newer rows are kept under
    // the older version, and the next call reads again instead of serving outdated rows.
    const DataVersion version = read_data_version(run_.library);
    // A version whose pragma failed tells nothing of the other connections' writes.
    Result<LibraryVideos> listed = [&]() -> Result<LibraryVideos> {
        if (last && last->version == version && version.data_version != 0) return last->videos;
        // Dropped before the new read, so a failed read leaves no outdated list behind.
        last.reset();
        Result<LibraryVideos> read = read_library_videos(run_.library, list);
        // Kept as the library returned it. The pending choices below are laid over the returned
        // copy only, so a failed write leaves no trace here.
        if (read) last = ListRead{version, *read};
        return read;
    }();
    if (!listed) return listed;
    // The favourites still being written show as chosen; those added lead the favourites, newest first.
    for (std::size_t i = 0; i < listed->entries.size(); ++i) {
        const auto pending = pending_favourites_.find(listed->entries[i].id);
        // entries and facts belong together by index. A favourite being removed keeps its row in
        // the favourites list and only loses its mark.
        if (pending != pending_favourites_.end()) listed->facts[i].favorite = pending->second.favourite;
    }
    if (list != LibraryList::Favorites) return listed;
    std::vector<const PendingFavourite*> added;
    for (const auto& [id, pending] : pending_favourites_) {
        const bool listed_already = std::any_of(listed->entries.begin(), listed->entries.end(),
                                                [&](const VideoEntry& entry) { return entry.id == id; });
        // These pointers lead into pending_favourites_, which must not change until the entries
        // are copied below.
        if (pending.favourite && !listed_already) added.push_back(&pending);
    }
    // A higher serial is a later choice: serials 7 and 9 are listed as 9, 7.
    std::sort(added.begin(), added.end(), [](auto* a, auto* b) { return a->serial > b->serial; });
    std::vector<VideoEntry> entries;
    for (const PendingFavourite* pending : added) entries.push_back(pending->entry);
    std::vector<VideoFacts> facts = read_video_facts(run_.library, entries);
    // The library does not have these writes yet, so the mark it reports is overridden.
    for (VideoFacts& fact : facts) fact.favorite = true;
    // Both insertions go to the front in the same order, which keeps each entry and its facts at
    // the same index.
    listed->entries.insert(listed->entries.begin(), entries.begin(), entries.end());
    listed->facts.insert(listed->facts.begin(), facts.begin(), facts.end());
    return listed;
}

// Starts at most one background read per call, history before favourites, and none while another
// is running. The second list gets its turn in a call after the first result has arrived.
void LibraryController::read_ahead() {
    if (reading_ahead_) return;
    const DataVersion version = read_data_version(run_.library);
    if (version.data_version == 0) return;
    for (LibraryList list : {LibraryList::History, LibraryList::Favorites}) {
        KeptList& list_kept = kept(list);
        // A list is skipped when its kept copy is current or when a read was already tried for
        // this version. A failed read is therefore not repeated until the library changes.
        if ((list_kept.read && list_kept.read->version == version) || list_kept.read_ahead_for == version) continue;
        list_kept.read_ahead_for = version;
        reading_ahead_ = run_.background
                             .start("library-read", {},
                                    [results = run_.results, path = library_path_, list, version] {
                                        // The thread opens its own connection from the path and
                                        // captures no pointer to this controller.
                                        Result<LibraryConnection> db = open_library(path);
                                        Result<LibraryVideos> videos =
                                            db ? read_library_videos(*db, list) : Result<LibraryVideos>(db.error());
                                        // An error is sent as well, because apply_read_ahead has
                                        // to lower reading_ahead_ in either case.
                                        results->try_send(WorkerResult{ListReadAhead{list, version, std::move(videos)}});
                                    })
                             .ok();
        return;
    }
}

void LibraryController::apply_read_ahead(ListReadAhead done) {
    reading_ahead_ = false;
    // The library may have changed during the read; rows of another version are dropped, and
    // read_list reads afresh when the list is next needed.
    if (!done.videos || read_data_version(run_.library) != done.version) return;
    kept(done.list).read = ListRead{done.version, std::move(done.videos).value()};
}

void LibraryController::show_list(LibraryList list, VideoGrid::RowsRead read) {
    auto listed = read_list(list);
    if (!listed) {
        // On an error the grid keeps its present rows and only the status text changes.
        run_.window.set_status_text(
            q(fmt::format("Lecture de la bibliothèque impossible : {}.", listed.error().message)));
        return;
    }
    grid_.show(std::move(*listed), read);
    // Looks at the grid after show, so the text matches what is now displayed.
    run_.window.set_status_text(grid_.entries().empty()
                                    ? QStringLiteral("Votre bibliothèque est vide. Lancez une recherche.")
                                    : QStringLiteral("Bibliothèque locale"));
}

void LibraryController::on_history_written() {
    if (run_.window.current_page() == QStringLiteral("Historique") && !run_.window.settings_open()) {
        show_list(LibraryList::History, VideoGrid::RowsRead::SameListAgain);
    }
}

bool LibraryController::favourite_shown(const std::string& id) const {
    // The user's waiting choice comes before the stored value, so a second click reverses the
    // first even when that is not written yet. A failed lookup counts as not a favourite.
    if (auto pending = pending_favourites_.find(id); pending != pending_favourites_.end())
        return pending->second.favourite;
    Result<bool> stored = favorite_exists(run_.library, id);
    return stored && *stored;
}

void LibraryController::show_favourite(const std::string& id, bool favourite) {
    MainWindow& window = run_.window;
    // The same video can appear as the current one, in the main list and among the watch
    // suggestions, so all three are updated.
    if (current_video_ && current_video_->id == id) window.set_current_video_favorite(favourite);
    set_favourite_rows(*window.video_list(), q(id), favourite);
    set_favourite_rows(*window.watch_suggestions(), q(id), favourite);
}

void LibraryController::toggle_favourite(const VideoEntry& entry) {
    if (!is_video_id(entry.id)) return;
    const bool favourite = !favourite_shown(entry.id);
    Result<std::uint64_t> queued = saver_.offer_write(FavoriteWrite{entry, favourite});
    // A refused write takes the same path as a failed one, which shows the error and sets the
    // marks again.
    if (!queued) return apply_favorite_written(WriteDone{0, FavoriteWrite{entry, favourite}, queued.error(), false});
    // Replaces an earlier waiting choice for this video; the stored serial then tells its outcome
    // from the older one.
    pending_favourites_[entry.id] = PendingFavourite{entry, favourite, *queued};
    run_.window.set_notice_text(favourite ? QStringLiteral("Ajoutée aux favoris")
                                          : QStringLiteral("Retirée des favoris"));
    show_favourite(entry.id, favourite);
}

void LibraryController::apply_favorite_written(const WriteDone& done) {
    const FavoriteWrite& write = std::get<FavoriteWrite>(done.write);
    const std::string& id = write.entry.id;
    // An outcome of an earlier write of the video, a later choice still waiting, leaves the rows as they are.
    const auto pending = pending_favourites_.find(id);
    // Example: adding is queued as 4, removing as 5. Outcome 4 finds serial 5 waiting and is not
    // the latest; outcome 5 matches and clears the entry.
    const bool latest = pending == pending_favourites_.end() || pending->second.serial == done.serial;
    if (latest && pending != pending_favourites_.end()) pending_favourites_.erase(pending);
    if (!done.status) {
        run_.window.set_notice_text(q(fmt::format("{} non enregistré : {}.",
                                                  write.favorite ? "Ajout aux favoris" : "Retrait des favoris",
                                                  done.status.error().message)));
        // The waiting entry is already erased here, so favourite_shown reads the library and the
        // rows return to the stored state.
        if (latest) show_favourite(id, favourite_shown(id));
        return;
    }
    channel_pages_.forget_data_version();
    if (!latest || run_.window.current_page() != QStringLiteral("Favoris")) return;
    // The favourites page is read again so that a removed video leaves the list. If the read
    // fails, the grid stays as it is.
    if (auto listed = read_list(LibraryList::Favorites)) {
        grid_.show(std::move(*listed), VideoGrid::RowsRead::SameListAgain);
    }
}

void LibraryController::on_clear_history() {
    if (!run_.guard()) return;
    // Queued behind the history views already queued: a video loaded just before does not come back into the
    // cleared history.
    if (Result<std::uint64_t> queued = saver_.offer_write(ClearHistoryWrite{}); !queued) {
        apply_history_cleared(WriteDone{0, ClearHistoryWrite{}, queued.error(), false});
    }
}

void LibraryController::apply_history_cleared(const WriteDone& done) {
    MainWindow& window = run_.window;
    // changed tells whether the history was cleared, status whether the whole job succeeded. The
    // two can differ: cleared with an error means that only the step after it failed, and both
    // texts are shown. An outcome without a change must carry an error, since its message is read
    // here.
    if (!done.changed) {
        window.set_notice_text(q(fmt::format("Historique non effacé : {}.", done.status.error().message)));
        return;
    }
    window.set_status_text(QStringLiteral("Historique effacé. Vos favoris sont conservés."));
    if (!done.status) {
        window.set_notice_text(
            q(fmt::format("Historique effacé ; place non libérée : {}.", done.status.error().message)));
    }
}

void LibraryController::on_tile_favorite(int index) {
    const std::vector<VideoEntry>& entries = grid_.entries();
    // The negative test comes before the cast, which would turn -1 into a huge index.
    if (!run_.guard() || index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
    // Passes a copy, so toggle_favourite holds no reference into the grid's rows.
    toggle_favourite(VideoEntry(entries[static_cast<std::size_t>(index)]));
}

}  // namespace brisquelle
