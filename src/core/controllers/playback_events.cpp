// What reaches playback from its threads: the service's events and statuses, the resolved stream, the history
// view's outcome and the saver's replies, with the periodic position save.

#include <QQuickWindow>

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "base/trace.h"
#include "core/controllers/playback_controller.h"
#include "core/controllers/run_context.h"
#include "core/controllers/settings_table.h"
#include "core/rows/labels.h"
#include "tools/youtube/extraction.h"

namespace brisquelle {
namespace {

using std::chrono::duration_cast;
using Seconds = std::chrono::seconds;
using Millis = std::chrono::milliseconds;

}  // namespace

// Takes at most 64 events a tick, so that a burst cannot hold the UI thread; the rest wait for the
// next tick. Events of another session are dropped but count towards the 64. state_.session is
// read anew for each one, so when an event changes the session, those left over from the old one
// are dropped too.
void PlaybackController::tick_events() {
    if (!service_) return;
    for (int i = 0; i < 64; ++i) {
        auto event = service_->poll_event();
        if (!event) return;
        if (event_session(*event) != state_.session) continue;
        apply_event(*event);
    }
}

// Handles one event of the current session, as tick_events has already compared the sessions.
// Loaded opens the way for statuses; Ended, Interrupted and a final Error close it again.
void PlaybackController::apply_event(const PlaybackEvent& any) {
    MainWindow& window = run_.window;
    if (const auto* info = std::get_if<event::VideoInfo>(&any)) {
        // The settings popup's "Flux" line: the decoded height and how it is decoded, once the stream says.
        tick_.hardware_decoder = info->hwdec.value_or("");
        // An empty name or mpv's "no" both mean software decoding: a height of 720 then reads
        // "720p · logiciel".
        if (tick_.hardware_decoder.empty() || tick_.hardware_decoder == "no") {
            window.set_render_size_text(QStringLiteral("%1p · logiciel").arg(info->height));
        } else {
            window.set_render_size_text(
                QStringLiteral("%1p · %2").arg(info->height).arg(QString::fromStdString(tick_.hardware_decoder)));
        }
        // selected_height comes from apply_stream_resolved, and 0 skips the comparison. With 1080
        // selected and 720 decoded, the status line and the trace report the difference.
        if (state_.selected_height != 0 && state_.selected_height != info->height) {
            window.set_status_text(
                QString::fromStdString(fmt::format("Résolution décodée {}×{}, différente du flux sélectionné {}p. "
                                                   "Consultez le diagnostic.",
                                                   info->width, info->height, state_.selected_height)));
            trace_line_fmt("perf.cadence.resolution-mismatch session={} selected={} decoded={}x{}", info->session,
                           state_.selected_height, info->width, info->height);
        }
    } else if (std::holds_alternative<event::Loaded>(any)) {
        trace_line_fmt("ui.loaded session={}", state_.session);
        // From here apply_status takes the player's statuses; earlier ones are ignored.
        state_.loaded = true;
        trace_line_fmt("perf.loaded session={} click-ms={}", state_.session,
                       duration_cast<Millis>(since(state_.opened_at, run_.clock.now())).count());
        window.set_stream_loading(false);
        window.set_playback_started(true);
        window.set_playing(!state_.paused);
        window.set_status_text(QStringLiteral("Lecture en cours."));
        if (gl_) {
            // The OpenGL output shows pictures only from this point, and the update asks Qt Quick
            // for a frame to draw them.
            gl_->state->show_pictures();
            run_.quick_window->update();
        }
        if (state_.current_video) write_history();
    } else if (const auto* ended = std::get_if<event::Ended>(&any)) {
        // Saved as ended before autoplay can put another video in the place of this one.
        request_position_save(true);
        state_.loaded = false;
        if (window.autoplay_enabled() && window.watch_suggestions_available()) {
            trace_line("ui.autoplay.next");
            // Row 0 of the up-next list, without revealing the player: the user may be on another
            // page.
            play_up_next(0, false);
            return;
        }
        window.set_playing(false);
        // With playback_started false, the play button no longer toggles the pause: on_pause opens
        // the current video again.
        window.set_playback_started(false);
        window.set_stream_loading(false);
        window.set_status_text(QStringLiteral("Lecture terminée. Cliquez sur Lecture pour relancer."));
        service_->send(request::Close{ended->session});
    } else if (const auto* cut = std::get_if<event::Interrupted>(&any)) {
        // Not watched to its end: the place where it stopped is kept for "Reprendre" and for Lecture, and
        // nothing plays next.
        trace_line_fmt("ui.playback-interrupted session={} position={:.3f}", cut->session, cut->position);
        window.set_playback_position(static_cast<float>(cut->position));
        request_position_save(false);
        state_.loaded = false;
        // on_pause passes this place to open_video as the start, so a cut at 312.5 s resumes there
        // and not at 0.
        state_.interrupted_at = cut->position;
        window.set_playing(false);
        window.set_playback_started(false);
        window.set_stream_loading(false);
        const QString text = QStringLiteral(
            "Lecture interrompue : le flux s’est arrêté avant la fin. Vérifiez la connexion, puis cliquez sur "
            "Lecture pour reprendre.");
        window.set_error_message(text);
        window.set_status_text(text);
        service_->send(request::Close{cut->session});
    } else if (const auto* error = std::get_if<event::Error>(&any)) {
        trace_line_fmt("ui.player-error session={}", error->session);
        // Cleared before any retry, so that the retry cannot take the rejected stream from the
        // cache again.
        state_.stream_cache.reset();
        bool again = false;
        // A cached stream that fails is resolved again without counting an error. A freshly
        // resolved one gets a retry only if it never loaded and no error was counted before;
        // otherwise the failure is shown.
        if (state_.from_cache) {
            state_.from_cache = false;
            again = true;
        } else if (!state_.loaded && state_.player_errors == 0) {
            state_.player_errors = 1;
            again = true;
        } else {
            ++state_.player_errors;
        }
        if (again && state_.current_video) {
            trace_line("perf.resolve.rejected-refresh-once");
            // The retry keeps the quality, the limit and the start position of the failed opening,
            // and does not bring the player forward.
            open_video(*state_.current_video, state_.requested_quality, state_.auto_limit, state_.start_position,
                       false, false);
            return;
        }
        state_.loaded = false;
        show_playback_failure("MPV", error->message);
        service_->send(request::Close{error->session});
    } else if (const auto* status = std::get_if<event::Status>(&any)) {
        apply_status(*status);
    } else if (const auto* silent = std::get_if<event::NoSoundOutput>(&any)) {
        // Once per run: a machine without sound stays so from one video to the next.
        if (no_sound_told_) return;
        no_sound_told_ = true;
        trace_line_fmt("ui.notice.no-sound-output session={}", silent->session);
        window.set_notice_text(QStringLiteral("Aucune sortie audio disponible : la vidéo est lue sans le son."));
    }
}

// Copies one player status to the window. Nothing is taken while no video is loaded, so a late
// status cannot overwrite what the end or the interruption of a video has just shown.
void PlaybackController::apply_status(const event::Status& status) {
    if (!state_.loaded) return;
    track_capture_pause(status.pause);
    MainWindow& window = run_.window;
    window.set_playback_position(static_cast<float>(status.time_pos));
    window.set_playback_duration(static_cast<float>(status.duration));
    const bool live_window = window.is_live() && status.live.has_value();
    window.set_live_window_available(live_window);
    if (live_window) {
        // The live position is counted from the start of the window the player can seek in: from
        // 100 to 700 with time_pos 650, the length is 600 and the position 550. A time_pos of 710
        // is held at 600.
        const double length = status.live->end - status.live->start;
        window.set_live_window_length(static_cast<float>(length));
        window.set_live_window_position(
            static_cast<float>(std::clamp(status.time_pos - status.live->start, 0.0, length)));
    } else {
        window.set_live_window_length(0);
        window.set_live_window_position(0);
    }
    // Only a change the player reports reaches the window: a status sent before a mute command took effect
    // must not undo the user's newer choice.
    if (status.mute != tick_.reported_mute) {
        tick_.reported_mute = status.mute;
        window.set_muted(status.mute);
    }
    window.set_playing(!status.pause && !status.paused_for_cache);
    // Waiting for data counts as buffering only when the user has not paused.
    const bool buffering = status.paused_for_cache && !status.pause;
    window.set_buffering(buffering);
    // state_.paused still holds the previous status here, so the save is made once, at the change
    // to paused; it must be updated after this test.
    if (status.pause && !state_.paused) request_position_save(false);
    state_.paused = status.pause;

    const Instant now = run_.clock.now();
    if (buffering) {
        window.set_status_text(QStringLiteral("Mise en mémoire tampon…"));
        // Keeps the start of the stall: later statuses of the same stall leave it alone, so the
        // eight seconds add up.
        if (!state_.buffering_since) state_.buffering_since = now;
        const bool long_enough = duration_cast<Seconds>(since(*state_.buffering_since, now)).count() >= 8;
        const std::uint32_t limit = state_.auto_limit;
        // One step down for each long stall: 1080, 720, 480, 360. At 360, or at a limit outside
        // this ladder, the result is 0 and the stream is kept.
        const std::uint32_t lower = limit == 1080 ? 720 : limit == 720 ? 480 : limit == 480 ? 360 : 0;
        // Only the automatic quality is lowered; a quality the user chose stays. The video is
        // opened again at the place of the stall.
        if (state_.requested_quality.is_auto() && long_enough && lower != 0 && state_.current_video) {
            open_video(*state_.current_video, StreamQuality::automatic(), lower, status.time_pos, false, false);
        }
    } else if (state_.buffering_since) {
        // Reached when a stall is over, or when the user pauses during it; a later stall starts
        // its eight seconds anew. The status text is restored only here, so other messages are not
        // overwritten at each status.
        state_.buffering_since.reset();
        window.set_status_text(status.pause ? QStringLiteral("Lecture en pause.")
                                            : QStringLiteral("Lecture en cours."));
    }
}

void PlaybackController::write_history() {
    // Written by "playback-progress", whose wait for the write lock never holds the tick; the outcome comes back
    // through the saver (apply_history_written).
    trace_line("ui.history.begin");
    // A returned text means the view was not queued and no outcome will follow, so it is reported
    // at once as a failure. The caller has checked that current_video is set.
    if (std::optional<std::string> dropped = setup_.saver.offer_history_view(*state_.current_video)) {
        apply_history_written(Error{*dropped});
    }
}

// A failure only puts up a notice and playback goes on; a success lets the history page take the
// new row.
void PlaybackController::apply_history_written(const Status& written) {
    trace_line("ui.history.end");
    if (!written) {
        run_.window.set_notice_text(QString::fromStdString(
            fmt::format("Lecture active ; historique non enregistré : {}.", written.error().message)));
        return;
    }
    setup_.history_written();
}

// An extraction can finish after the user has opened another video: its session number no longer
// matches and the result is dropped. On a failure nothing has been sent to the service for this
// session, so there is nothing to close.
void PlaybackController::apply_stream_resolved(StreamResolved resolved) {
    const std::uint64_t s = resolved.session;
    if (s != state_.session) return;
    if (!resolved.result) {
        trace_line_fmt("resolve.rejected session={} before-mpv=true", s);
        show_playback_failure("extraction du flux", resolved.result.error().message);
        return;
    }
    MainWindow& window = run_.window;
    StreamInfo& stream = *resolved.result;
    window.set_is_live(stream.active_live());
    window.set_current_video_views(q(stream.views));
    window.set_current_video_date(q(stream.date));
    window.set_current_video_description(q(stream.description));
    window.set_current_video_followers(q(stream.followers));
    // A stream that came from the cache is not stored again, which would renew its time. The copy
    // must be made before the stream is moved into the open request below.
    if (!state_.from_cache && state_.current_video) {
        // Kept with the video, the quality and the automatic limit it was resolved for, as another
        // choice can select another stream.
        state_.stream_cache = StreamCacheEntry{stream, state_.current_video->id, state_.requested_quality,
                                               state_.auto_limit, run_.clock.now(), stream_expiry(stream)};
    }
    state_.selected_height = stream.height;
    trace_line_fmt("perf.cadence.selection session={} quality={} auto-limit={} selector={} cached={} details={}", s,
                   quality_trace_text(state_.requested_quality), state_.auto_limit,
                   format_selector(state_.requested_quality, state_.auto_limit), state_.from_cache,
                   stream.selection.dump());
    update_quality_options(stream.qualities);
    window.set_status_text(QStringLiteral("Initialisation de libmpv et ouverture du flux…"));
    if (service_) {
        // The last use of the stream, which is moved away here. Volume, mute and buffer are read
        // from the window at this moment, so changes made during the extraction count.
        service_->send(request::Open{std::move(stream), s, state_.start_position,
                                     static_cast<double>(window.volume()), window.muted(), state_.paused,
                                     static_cast<int>(buffer_seconds_for_choice(window.buffer_choice()))});
    }
}

// Every ten seconds asks for a save that is skipped when the place has not moved, and the clock
// restarts either way. At most one saver reply is taken per tick, while the history outcomes are
// drained.
void PlaybackController::tick_position_save() {
    const Instant now = run_.clock.now();
    if (duration_cast<Seconds>(since(tick_.position_save_time, now)).count() >= 10) {
        request_position_save(false, true);
        tick_.position_save_time = now;
    }
    if (auto reply = take_saver_reply(setup_.saver)) {
        run_.window.set_notice_text(q(fmt::format("Reprise locale non enregistrée : {}", *reply)));
    }
    while (std::optional<Status> written = setup_.saver.take_history_outcome()) apply_history_written(*written);
}

// Shared by the extraction and the player, with `stage` naming which one failed. It changes only
// the window; closing the service's session is left to the caller.
void PlaybackController::show_playback_failure(const std::string& stage, const std::string& detail) {
    trace_line_fmt("ui.playback-failure stage={}", stage);
    MainWindow& window = run_.window;
    window.set_stream_loading(false);
    window.set_playback_started(false);
    window.set_playing(false);
    const QString text = QString::fromStdString(fmt::format("Lecture impossible ({}) : {}", stage, detail));
    window.set_error_message(text);
    window.set_status_text(text);
}

}  // namespace brisquelle
