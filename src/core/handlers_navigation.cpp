// Handlers of the window's callbacks that switch pages and drive the player and the window.

#include <QCursor>
#include <QQuickWindow>

#include <fmt/format.h>

#include "base/trace.h"
#include "core/app.h"
#include "library/queries.h"
#include "window/window_properties.h"

namespace brisquelle {

void App::on_navigate(const QString& page) {
    trace_line_fmt("ui.navigate page={} playback=unchanged", page.toStdString());
    // With guard() refusing, neither the window nor shown_ changes.
    if (!guard()) return;
    // Fullscreen, cinema mode and the player view all belong to the page being left. Only the
    // window is told: no request goes to the player, so a running video keeps playing across the
    // page change.
    set_window_fullscreen(*window_, false);
    main_window_.set_cinema_mode(false);
    main_window_.set_player_visible(false);
    main_window_.set_current_page(page);
    main_window_.set_settings_open(page == QStringLiteral("Réglages"));
    main_window_.set_channel_videos_title({});
    // The settings page has no video list, so shown_ and the rows keep their content until the
    // next navigation to a list page.
    if (page == QStringLiteral("Réglages")) return;
    main_window_.set_search_has_more(false);

    const bool search = page == QStringLiteral("Recherche");
    // Returning to the search page puts the kept results back without a new query. The "more" flag
    // was cleared above for every list page, so it has to be set again from the kept results.
    if (search && !last_results_.entries.empty()) {
        main_window_.set_search_has_more(last_results_.more);
        main_window_.set_status_text(
            QString::fromStdString(fmt::format("{} vidéos trouvées", last_results_.entries.size())));
        // shown_ and the displayed rows must change together: on_tile_favorite uses a tile's index
        // to look up its entry in shown_.
        shown_ = last_results_.entries;
        set_video_rows(shown_);
        return;
    }
    if (search || page == QStringLiteral("Accueil") || page == QStringLiteral("Abonnements")) {
        shown_.clear();
        set_video_rows(shown_);
        main_window_.set_status_text(
            search ? QStringLiteral("Utilisez la recherche YouTube pour afficher des vidéos.")
            : page == QStringLiteral("Accueil")
                ? QStringLiteral("Votre bibliothèque, à votre rythme.")
                : QStringLiteral("Abonnements locaux. Ajoutez une chaîne ou consultez ses dernières publications."));
        return;
    }
    // History is the fallback here: a page name that none of the tests above matched, and that is
    // not "Favoris", lists the history.
    show_library_list(page == QStringLiteral("Favoris") ? LibraryList::Favorites : LibraryList::History);
}

void App::show_library_list(LibraryList list, RowsRead read) {
    auto listed = list_library_videos(*db_, list);
    // A failed read leaves shown_ and the rows as they were and changes only the status text, so
    // tile indexes still match what is displayed.
    if (!listed) {
        main_window_.set_status_text(QString::fromStdString(listed.error().message));
        return;
    }
    shown_ = std::move(*listed);
    set_video_rows(shown_, read);
    main_window_.set_status_text(shown_.empty() ? QStringLiteral("Votre bibliothèque est vide. Lancez une recherche.")
                                                : QStringLiteral("Bibliothèque locale"));
}

void App::on_cursor_visibility(bool visible) {
    if (!guard()) return;
    if (visible) {
        window_->unsetCursor();
    } else {
        window_->setCursor(Qt::BlankCursor);
    }
}

void App::send_command(PlayerCommand command) {
    // Each command carries the current session, which ties it to the video it was meant for.
    // Without a player the command is dropped silently.
    if (playback_) playback_->send(request::Command{std::move(command), state_.session});
}

void App::on_seek(float seconds) {
    trace_line("ui.seek");
    if (!guard() || !playback_) return;
    // A live stream takes its own LiveSeek request, while a recorded video goes through the
    // ordinary command path. Both carry the session.
    if (main_window_.is_live()) {
        playback_->send(request::LiveSeek{static_cast<double>(seconds), state_.session});
    } else {
        send_command(Seek{static_cast<double>(seconds)});
    }
}

void App::on_back_to_live() {
    if (!guard() || !playback_ || !main_window_.is_live() || !main_window_.live_window_available()) return;
    // The request is the one on_seek sends for a live stream, but with an empty position in place
    // of a number of seconds.
    playback_->send(request::LiveSeek{std::nullopt, state_.session});
}

void App::on_pause() {
    trace_line("ui.pause");
    // A press while the stream is still loading is ignored, so it can neither toggle a player that
    // has not started nor open the video a second time.
    if (!guard() || main_window_.stream_loading()) return;
    if (main_window_.playback_started()) {
        send_command(TogglePause{});
        return;
    }
    // With playback not started, the same button starts it: the current video is opened with the
    // quality and limit held in state_. Without a current video, nothing happens.
    if (state_.current_video) {
        open_video(*state_.current_video, state_.requested_quality, state_.auto_limit, 0, false, true);
    }
}

void App::on_stop() {
    // The session is stopped before the guard is asked, so playback ends even when the window can
    // no longer be updated.
    stop_session();
    if (!guard()) return;
    main_window_.set_current_video_title({});
    main_window_.set_player_visible(false);
}

void App::on_hide_player() {
    if (!guard()) return;
    trace_line("ui.hide-player playback=unchanged");
    // Unlike on_stop, this touches neither the session nor the title, so the video plays on behind
    // the hidden view.
    set_window_fullscreen(*window_, false);
    main_window_.set_cinema_mode(false);
    main_window_.set_player_visible(false);
}

void App::on_window_close() {
    trace_line("ui.window-close");
    if (!guard()) return;
    request_position_save(false);
    // Qt destroys the window's surface as it accepts the request: the render context goes first.
    release_window_video();
}

}  // namespace brisquelle
