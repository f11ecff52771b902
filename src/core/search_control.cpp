// Starting and supervising searches from the UI thread: the search box, the discover chips, the row "Afficher
// plus de résultats" and the 55 s watchdog.

#include <QQuickWindow>

#include <chrono>

#include <fmt/format.h>

#include "base/trace.h"
#include "core/app.h"
#include "core/rows/discover_chips.h"
#include "tools/youtube/search.h"
#include "window/window_properties.h"

namespace brisquelle {

// Turns typed text, a chip or a request for more rows into a background search. The three handlers
// keep the query and count in last_search_ and go through start_search, which cancels the previous
// search, prepares the page and hands the query to a worker; the answer comes back through
// results_ with the search's number. The busy flag of main_window_ decides whether a search may
// start, and search_watchdog_tick clears it when an answer takes too long.
void App::on_search_requested(const QString& text) {
    if (!guard() || main_window_.search_busy()) return;
    std::string query = text.toStdString();
    // Refused where it was typed: the page stays, no thread starts and the last search is kept.
    if (std::optional<Error> refused = search_query_refusal(query)) {
        main_window_.set_notice_text(QString::fromStdString(refused->message));
        return;
    }
    main_window_.set_selected_discover_chip(-1);
    last_search_ = LastSearch{std::move(query), kSearchPageSize};
    start_search(last_search_.query, kSearchPageSize, SearchRows::Cleared);
}

void App::on_discover_chip(int index) {
    if (!guard()) return;
    if (index >= 1 && index < static_cast<int>(kDiscoverChips.size())) {
        // start_search refuses while the busy flag is set, so it is cleared first: a chip replaces
        // a running search, whereas typed text is ignored during one.
        main_window_.set_search_busy(false);
        last_search_ = LastSearch{std::string(kDiscoverChips[static_cast<std::size_t>(index)].query), kSearchPageSize};
        start_search(last_search_.query, kSearchPageSize, SearchRows::Cleared);
        main_window_.set_selected_discover_chip(index);
        return;
    }
    emit main_window_.navigate(QStringLiteral("Accueil"));
}

// The count is a total for the same query, not an increment: after one page it asks for two, and
// the rows already shown stay meanwhile.
void App::on_search_with_count() {
    // The larger count is kept only once its search has started: a dropped request asks for the same page again.
    const std::uint64_t next = last_search_.count + kSearchPageSize;
    if (start_search(last_search_.query, next, SearchRows::Kept)) last_search_.count = next;
}

bool App::start_search(const std::string& query, std::uint64_t count, SearchRows rows) {
    if (!guard() || main_window_.search_busy()) return false;
    const Instant now = clock_.now();
    // The running worker shares this flag, so it is raised before forget lets go of the search and
    // a new flag takes its place below.
    if (search_.running() && search_.cancel) search_.cancel->store(true);
    search_.forget();
    const std::uint64_t n = ++search_.number;
    auto cancel = std::make_shared<CancelFlag>(false);
    search_.started_at = now;
    search_.cancel = cancel;
    search_.count = count;
    trace_line_fmt("search.ui.begin id={}", n);
    // With the grid's list empty, requests for thumbnails that no other list shows are withdrawn.
    thumbnails_->set_list_thumbnails(ThumbnailListKind::VideoGrid, std::vector<ThumbnailPair>{});
    if (window_) set_window_fullscreen(*window_, false);
    main_window_.set_cinema_mode(false);
    main_window_.set_search_busy(true);
    main_window_.set_settings_open(false);
    main_window_.set_player_visible(false);
    main_window_.set_current_page(QStringLiteral("Recherche"));
    if (rows == SearchRows::Cleared) {
        // The page shows its placeholders, not the rows of the page it replaces nor those of an older query.
        shown_.clear();
        last_results_ = {};
        main_window_.video_list()->replace_rows({});
    }
    main_window_.set_status_text(QStringLiteral("Recherche YouTube en cours…"));
    trace_line_fmt("search.ui.view-ready id={}", n);
    // The worker gets copies of what it uses and not `this`; query is a reference here, so it is
    // copied too.
    auto started = background_.start(
        fmt::format("youtube-search-{}", n), cancel,
        [results = results_, search = config_.search, query, count, cancel, n] {
            auto found = search(query, count, cancel.get());
            trace_line_fmt("search.worker.send id={} ok={}", n, found.ok());
            results->try_send(WorkerResult{SearchDone{n, std::move(found)}});
        });
    // The page has already been switched by now; a failed start takes back the busy flag so that
    // another search can be started.
    if (!started) {
        if (search_.number == n && search_.running()) search_.forget();
        main_window_.set_search_busy(false);
        main_window_.set_status_text(QString::fromStdString(
            fmt::format("Impossible de démarrer la recherche : {}", started.error().message)));
    }
    trace_line_fmt("search.ui.callback-return id={}", n);
    return started.ok();
}

void App::search_watchdog_tick() {
    if (!guard()) return;
    trace_line_fmt("search.ui.heartbeat busy={}", main_window_.search_busy());
    if (!search_.running()) return;
    const Instant now = clock_.now();
    const Duration elapsed = now < *search_.started_at ? Duration::zero() : now - *search_.started_at;
    // Whole seconds, rounded down: 54.9 s counts as 54 and the search goes on, 55.0 s ends it.
    if (std::chrono::duration_cast<std::chrono::seconds>(elapsed).count() < 55) return;
    if (search_.cancel) search_.cancel->store(true);
    search_.forget();
    main_window_.set_search_busy(false);
    if (main_window_.current_page() == QStringLiteral("Recherche")) {
        main_window_.set_status_text(
            QStringLiteral("La recherche a dépassé 55 secondes. Vérifiez la connexion puis réessayez."));
    }
    trace_line("search.ui.timeout");
}

}  // namespace brisquelle
