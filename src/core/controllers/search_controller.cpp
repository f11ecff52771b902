/*
 * Runs YouTube searches on background threads, with one search current at a time. A typed query or
 * a chip replaces last_search_, and asking for more repeats it with a larger count; all go through
 * start_search, which numbers the search and starts its thread. The answer returns through the
 * shared results channel to apply_done, which accepts only the number still running. watchdog_tick
 * gives up on a search that takes too long, and its late answer is then ignored.
 */
#include "core/controllers/search_controller.h"

#include <QQuickWindow>

#include <chrono>

#include <fmt/format.h>

#include "base/trace.h"
#include "core/controllers/video_grid.h"
#include "core/rows/discover_chips.h"
#include "core/rows/labels.h"
#include "tools/youtube/search.h"
#include "window/window_properties.h"

namespace brisquelle {
namespace {

}  // namespace

void SearchController::wire_callbacks() {
    MainWindow* w = &run_.window;
    QObject::connect(w, &MainWindow::search_requested, w, [this](const QString& text) { on_search_requested(text); });
    QObject::connect(w, &MainWindow::discover_chip_chosen, w, [this](int index) { on_discover_chip(index); });
    QObject::connect(w, &MainWindow::search_with_count, w, [this] { on_search_with_count(); });
}

void SearchController::on_search_requested(const QString& text) {
    if (!run_.guard() || run_.window.search_busy()) return;
    std::string query = text.toStdString();
    // Refused where it was typed: the page stays, no thread starts and the last search is kept.
    if (std::optional<Error> refused = search_query_refusal(query)) {
        run_.window.set_notice_text(QString::fromStdString(refused->message));
        return;
    }
    run_.window.set_selected_discover_chip(-1);
    // Stored before the start, so asking for more later repeats this query even if its thread
    // could not be started.
    last_search_ = LastSearch{std::move(query), kSearchPageSize};
    start_search(last_search_.query, kSearchPageSize, SearchRows::Cleared);
}

void SearchController::on_discover_chip(int index) {
    if (!run_.guard()) return;
    // Index 0 and indexes outside the table start no search and lead to the home page.
    if (index >= 1 && index < static_cast<int>(kDiscoverChips.size())) {
        // start_search refuses while the window is busy, so clearing the flag lets a chip replace
        // a running search, whereas a typed query is ignored until the current one ends.
        run_.window.set_search_busy(false);
        last_search_ = LastSearch{std::string(kDiscoverChips[static_cast<std::size_t>(index)].query), kSearchPageSize};
        start_search(last_search_.query, kSearchPageSize, SearchRows::Cleared);
        run_.window.set_selected_discover_chip(index);
        return;
    }
    emit run_.window.navigate(Page::Home);
}

void SearchController::on_search_with_count() {
    // The larger count is kept only once its search has started: a dropped request asks for the same page again.
    const std::uint64_t next = last_search_.count + kSearchPageSize;
    if (start_search(last_search_.query, next, SearchRows::Kept)) last_search_.count = next;
}

// Returns true only when the thread has started; on_search_with_count relies on this to keep its
// larger count.
bool SearchController::start_search(const std::string& query, std::uint64_t count, SearchRows rows) {
    MainWindow& window = run_.window;
    if (!run_.guard() || window.search_busy()) return false;
    const Instant now = run_.clock.now();
    // The earlier search is told to stop but not waited for; if it still answers, apply_done drops
    // it by its number.
    if (state_.running() && state_.cancel) state_.cancel->store(true);
    state_.forget();
    const std::uint64_t n = ++state_.number;
    auto cancel = std::make_shared<CancelFlag>(false);
    state_.started_at = now;
    state_.cancel = cancel;
    state_.count = count;
    trace_line_fmt("search.ui.begin id={}", n);
    run_.thumbnails.set_list_thumbnails(ThumbnailListKind::VideoGrid, std::vector<ThumbnailPair>{});
    if (run_.quick_window) set_window_fullscreen(*run_.quick_window, false);
    window.set_cinema_mode(false);
    window.set_search_busy(true);
    window.set_settings_open(false);
    window.set_player_visible(false);
    window.set_current_page(Page::Search);
    if (rows == SearchRows::Cleared) {
        // The page shows its placeholders, not the rows of the page it replaces nor those of an older query.
        last_results_ = {};
        grid_.show({});
    }
    window.set_status_text(QStringLiteral("Recherche YouTube en cours…"));
    trace_line_fmt("search.ui.view-ready id={}", n);
    // The query is captured as a copy, because the parameter refers to last_search_, which the UI
    // thread may change while the search runs.
    auto started = run_.background.start(
        fmt::format("youtube-search-{}", n), cancel,
        [results = run_.results, search = search_, query, count, cancel, n] {
            auto found = search(query, count, cancel.get());
            trace_line_fmt("search.worker.send id={} ok={}", n, found.ok());
            results->try_send(WorkerResult{SearchDone{n, std::move(found)}});
        });
    if (!started) {
        // With no thread there will be no answer to end the search, so the running state and the
        // busy flag are cleared here, and the next request is accepted.
        if (state_.number == n && state_.running()) state_.forget();
        window.set_search_busy(false);
        window.set_status_text(QString::fromStdString(
            fmt::format("Impossible de démarrer la recherche : {}", started.error().message)));
    }
    trace_line_fmt("search.ui.callback-return id={}", n);
    return started.ok();
}

void SearchController::apply_done(SearchDone done) {
    trace_line_fmt("search.ui.received id={}", done.number);
    // Drops the answer of a search that was replaced or timed out, so it cannot overwrite newer
    // rows or clear a newer search's busy flag.
    if (!state_.running() || state_.number != done.number) return;
    const std::uint64_t asked = state_.count;
    state_.forget();
    trace_line("search.ui.apply.begin");
    MainWindow& window = run_.window;
    window.set_search_busy(false);
    const bool on_results = window.current_page() == Page::Search;
    if (!done.result) {
        if (on_results) {
            window.set_notice_text(q(done.result.error().message));
            window.set_status_text(q(done.result.error().message));
        }
    } else {
        std::vector<VideoEntry>& entries = *done.result;
        last_results_.entries = entries;
        // A full answer suggests that more exist: 20 entries for 20 asked offers another page, 17
        // does not.
        last_results_.more = entries.size() >= asked;
        // The results are kept even when the user has left the page, but its rows and status text
        // are touched only while it is shown.
        if (on_results) {
            window.set_search_has_more(last_results_.more);
            window.set_status_text(q(fmt::format("{} vidéos trouvées", entries.size())));
            grid_.show(std::move(entries));
        }
    }
    trace_line("search.ui.apply.end");
}

void SearchController::watchdog_tick() {
    if (!run_.guard()) return;
    MainWindow& window = run_.window;
    trace_line_fmt("search.ui.heartbeat busy={}", window.search_busy());
    if (!state_.running()) return;
    const Instant now = run_.clock.now();
    const Duration elapsed = since(*state_.started_at, now);
    // Whole seconds again: 54.9 s counts as 54 and the search goes on.
    if (std::chrono::duration_cast<std::chrono::seconds>(elapsed).count() < 55) return;
    if (state_.cancel) state_.cancel->store(true);
    // Forgetting the search ends the wait at once, without relying on the worker to notice its
    // cancel flag.
    state_.forget();
    window.set_search_busy(false);
    if (window.current_page() == Page::Search) {
        window.set_status_text(
            QStringLiteral("La recherche a dépassé 55 secondes. Vérifiez la connexion puis réessayez."));
    }
    trace_line("search.ui.timeout");
}

}  // namespace brisquelle
