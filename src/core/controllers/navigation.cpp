/*
 * Moves the window between its pages and shows, hides or enlarges the player without sending
 * anything to playback. Window signals arrive through the connections made in wire_callbacks, and
 * the handlers ask run_.guard() before they touch the window. A page change first resets the modes
 * and the page state, then fills the result grid from the last search, with nothing, or through
 * the library controller.
 */
#include "core/controllers/navigation.h"

#include <QCursor>
#include <QQuickWindow>

#include <fmt/format.h>

#include "base/trace.h"
#include "core/controllers/library_controller.h"
#include "core/controllers/run_context.h"
#include "core/controllers/search_controller.h"
#include "core/controllers/video_grid.h"
#include "core/controllers/window_modes.h"
#include "window/window_properties.h"

namespace brisquelle {

// The window is also the context object of the connections, so Qt drops them with it; the lambdas
// hold this controller's address, which must stay valid until then.
void NavigationController::wire_callbacks() {
    MainWindow* w = &run_.window;
    QObject::connect(w, &MainWindow::navigate, w, [this](Page page) { on_navigate(page); });
    QObject::connect(w, &MainWindow::hide_player, w, [this] { on_hide_player(); });
    QObject::connect(w, &MainWindow::show_player, w, [this] {
        if (run_.guard()) reveal_player(run_.window);
    });
    QObject::connect(w, &MainWindow::pointer_visibility_changed, w,
                     [this](bool visible) { on_cursor_visibility(visible); });
    QObject::connect(w, &MainWindow::cinema_toggle, w, [this] {
        if (!run_.guard()) return;
        trace_line("ui.cinema.toggle playback=unchanged");
        set_cinema_mode(run_.window, run_.quick_window, !run_.window.cinema_mode());
    });
    QObject::connect(w, &MainWindow::cinema_leave, w, [this] {
        if (!run_.guard()) return;
        trace_line("ui.cinema.leave playback=unchanged");
        set_cinema_mode(run_.window, run_.quick_window, false);
    });
    QObject::connect(w, &MainWindow::input_trace, w,
                     [](const QString& text) { trace_line("ui.input " + text.toStdString()); });
}

// Fullscreen, cinema mode and the player are put away before the new page is set, whatever the
// page.
void NavigationController::on_navigate(Page page) {
    trace_line_fmt("ui.navigate page={} playback=unchanged", page_caption(page).toStdString());
    if (!run_.guard()) return;
    MainWindow& window = run_.window;
    set_window_fullscreen(*run_.quick_window, false);
    window.set_cinema_mode(false);
    window.set_player_visible(false);
    window.set_current_page(page);
    window.set_settings_open(page == Page::Settings);
    window.set_channel_videos_title({});
    // Settings leaves the grid, the status text and the "more results" flag as they were.
    if (page == Page::Settings) return;
    // Cleared for every other page; only a search page with kept results sets it again below.
    window.set_search_has_more(false);

    const bool search = page == Page::Search;
    const LastResults& last = search_.last_results();
    // Coming back to the search page shows the kept results again without a new search. With none,
    // it falls through to the empty grid and the hint.
    if (search && !last.entries.empty()) {
        window.set_search_has_more(last.more);
        window.set_status_text(QString::fromStdString(fmt::format("{} vidéos trouvées", last.entries.size())));
        grid_.show(last.entries);
        return;
    }
    if (search || page == Page::Home || page == Page::Subscriptions) {
        grid_.show({});
        window.set_status_text(
            search ? QStringLiteral("Utilisez la recherche YouTube pour afficher des vidéos.")
            : page == Page::Home
                ? QStringLiteral("Votre bibliothèque, à votre rythme.")
                : QStringLiteral("Abonnements locaux. Ajoutez une chaîne ou consultez ses dernières publications."));
        return;
    }
    // Only the two library lists are left here: whatever is not Favorites is shown as the history.
    library_.show_list(page == Page::Favorites ? LibraryList::Favorites : LibraryList::History);
}

void NavigationController::on_hide_player() {
    if (!run_.guard()) return;
    trace_line("ui.hide-player playback=unchanged");
    set_window_fullscreen(*run_.quick_window, false);
    run_.window.set_cinema_mode(false);
    run_.window.set_player_visible(false);
}

// Hiding sets a blank cursor on the whole Qt Quick window; unsetCursor gives back the default one.
void NavigationController::on_cursor_visibility(bool visible) {
    if (!run_.guard()) return;
    if (visible) {
        run_.quick_window->unsetCursor();
    } else {
        run_.quick_window->setCursor(Qt::BlankCursor);
    }
}

}  // namespace brisquelle
