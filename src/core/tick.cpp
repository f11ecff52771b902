// The 16 ms UI tick, first half: entry, the display size for the renderer, the cadence line, the newest
// software frame and the playback events.

#include <QQuickWindow>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/cadence.h"
#include "base/trace.h"
#include "core/app.h"
#include "core/rows/labels.h"
#include "diagnostics/frame_integrity.h"
#include "window/present_trace.h"

namespace brisquelle {
namespace {

using std::chrono::duration_cast;
using Seconds = std::chrono::seconds;
using Millis = std::chrono::milliseconds;

Duration since(Instant earlier, Instant now) { return now < earlier ? Duration::zero() : now - earlier; }

std::uint32_t to_u32_truncating(double value) {
    if (!(value > 0)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(value);
}

// The window as the frame-integrity captures read it: the image on screen, the video surface, the scale.
CaptureWindow capture_window(MainWindow& main_window, QQuickWindow* window) {
    return {window, [&main_window, window]() -> std::optional<CaptureWindowState> {
                const double scale = window->effectiveDevicePixelRatio();
                return CaptureWindowState{
                    main_window.video_frame(),
                    {main_window.video_display_x(), main_window.video_display_y(), main_window.video_display_width(),
                     main_window.video_display_height()},
                    static_cast<float>(scale), to_u32_truncating(window->width() * scale),
                    to_u32_truncating(window->height() * scale)};
            },
            [window] { window->update(); }};
}

QString quality_text(StreamQuality quality) {
    return quality.is_auto() ? QStringLiteral("Auto") : QStringLiteral("%1p").arg(*quality.height);
}

}  // namespace

void App::tick() {
    if (QThread::currentThread() != ui_thread_ || window_.isNull() || !first_frame_shown_) return;
    if (!engine_begun_) {
        engine_begun_ = true;
        engine_updater_->begin();
    }
    trace_line("ui.tick.begin");
    const Instant begin = clock_.now();
    bool search_trace = false;
    if (main_window_.search_busy() &&
        duration_cast<Seconds>(since(tick_.search_trace_time, begin)).count() >= 1) {
        tick_.search_trace_time = begin;
        trace_line("search.ui.tick.begin");
        search_trace = true;
    }
    const std::uint64_t session = state_.session;

    tick_display_size();
    const bool cadence = trace_cadence_enabled();
    tick_cadence_line();
    tick_video_frame();
    tick_playback_events();
    tick_thumbnails(search_trace);
    tick_worker_results();
    if (search_trace) trace_line("search.ui.subscriptions.begin");
    if (search_trace) trace_line("search.ui.home.begin");
    channel_pages_.tick(state_.current_video);
    tick_watch_suggestions();
    tick_notice();
    tick_graphics_status();
    tick_position_save();
    tick_engine_report();

    if (search_trace) trace_line("search.ui.tick.end");
    trace_line("ui.tick.end");
    if (cadence) record_cadence("ui-tick", session, since(begin, clock_.now()), false);

    // A video in the window, a notice that expires, a worker thread of its own or a trace that samples every
    // tick keeps the 16 ms pace; so does anything that changed during the tick.
    const bool busy = cadence || main_window_.player_visible() || main_window_.stream_loading() ||
                      main_window_.playback_started() || main_window_.search_busy() ||
                      !main_window_.notice_text().isEmpty() || background_.running() > 0;
    const auto next = pace_.after_tick(busy);
    if (ticker_.intervalAsDuration() != next) ticker_.setInterval(next);
}

void App::tick_change_seen() {
    pace_.note_activity();
    if (ticker_.isActive() && ticker_.intervalAsDuration() != TickPace::kActive) ticker_.start(TickPace::kActive);
}

void App::tick_display_size() {
    // The player is on screen on the watch page, in cinema mode and as the mini-player (a current video with the
    // player hidden): the window's video rectangle is then that of the player as shown.
    if (!playback_ || (!main_window_.player_visible() && main_window_.current_video_title().isEmpty())) return;
    const double scale = window_->effectiveDevicePixelRatio();
    const std::uint32_t w = to_u32_truncating(main_window_.video_display_width() * scale);
    const std::uint32_t h = to_u32_truncating(main_window_.video_display_height() * scale);
    if (w == 0 || h == 0) return;
    playback_->render_config()->display_size.store(pack_size({std::min(w, 7680u), std::min(h, 4320u)}));
}

void App::tick_cadence_line() {
    if (!trace_cadence_enabled()) return;
    const Instant now = clock_.now();
    if (duration_cast<Seconds>(since(tick_.cadence_line_time, now)).count() < 2) return;
    tick_.cadence_line_time = now;
    const double scale = window_->effectiveDevicePixelRatio();
    const QImage frame = main_window_.video_frame();
    trace_line_fmt(
        "perf.cadence.ui session={} visible={} cinema={} playing={} size={}x{} quality={} selected-height={} "
        "position={:.3f} scale={} panel-logical={}x{} render={}x{}",
        state_.session, main_window_.player_visible(), main_window_.cinema_mode(), main_window_.playing(),
        std::lround(window_->width() * scale), std::lround(window_->height() * scale),
        quality_text(state_.requested_quality).toStdString(), state_.selected_height,
        main_window_.playback_position(), scale, main_window_.video_panel_width(),
        main_window_.video_panel_height(), frame.width(), frame.height());
}

void App::tick_video_frame() {
    if (!playback_) return;
    auto taken = playback_->frame_mailbox()->take();
    if (!taken) return;
    const Instant now = clock_.now();
    VideoFrame& frame = taken->frame;
    if (taken->session != state_.session) {
        record_cadence("ui-stale-session", taken->session, since(frame.rendered_at, now), true);
        return;
    }
    if (frame.width < 2 || frame.width > 1920 || frame.height < 2 || frame.height > 1080 || !frame.pixels) {
        main_window_.set_status_text(QStringLiteral("Image vidéo invalide reçue du lecteur."));
        trace_line("ui.frame.invalid-length");
        return;
    }
    const Instant assign_start = now;
    trace_line_fmt("ui.frame.set.begin session={}", taken->session);
    if (present_trace_enabled()) {
        const std::uint64_t number = frame.capture ? frame.capture->frame_number : ++tick_.present_frame_counter;
        note_ui_video_frame(taken->session, number);
    }
    sample_frame_interval(since(frame.rendered_at, now));
    // The picture shares the frame's pixels; the buffer is never written after hand-over.
    auto pixels = frame.pixels;
    QImage image(
        reinterpret_cast<const uchar*>(pixels->data()), static_cast<int>(frame.width),
        static_cast<int>(frame.height), static_cast<qsizetype>(frame.width) * 4, QImage::Format_RGBX8888,
        [](void* share) { delete static_cast<std::shared_ptr<const PixelBuffer>*>(share); },
        new std::shared_ptr<const PixelBuffer>(pixels));
    main_window_.set_video_frame(image);
    if (trace_frame_capture_enabled()) {
        frame_integrity_capture().remember_assigned_frame(taken->session, frame.width, frame.height, frame.pixels,
                                                          frame.capture);
    }
    trace_line_fmt("ui.frame.set.end session={}", taken->session);
    const Instant assigned = clock_.now();
    record_cadence("ui-assigned", taken->session, since(assign_start, assigned), false);
    record_cadence("render-to-ui-age", taken->session, since(frame.rendered_at, assigned), false);

    const auto& config = playback_->render_config();
    if (tick_.last_assignment) {
        const double d = std::chrono::duration<double>(since(*tick_.last_assignment, assigned)).count();
        std::uint64_t written = 0;
        if (d >= 0.25) {
            tick_.ui_interval_seconds.reset();
        } else {
            tick_.ui_interval_seconds = tick_.ui_interval_seconds ? 0.9 * *tick_.ui_interval_seconds + 0.1 * d : d;
            const double us = *tick_.ui_interval_seconds * 1e6;
            written = us >= 1.8e19 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(us);
        }
        config->ui_frame_interval_us.store(written);
        config->ui_sample_count.fetch_add(1);
    }
    tick_.last_assignment = assigned;

    if (state_.loaded && !state_.first_frame_seen) {
        state_.first_frame_seen = true;
        trace_line_fmt("perf.first-frame session={} click-ms={}", state_.session,
                       duration_cast<Millis>(since(state_.opened_at, assigned)).count());
    }
}

void App::tick_playback_events() {
    if (!playback_) return;
    for (int i = 0; i < 64; ++i) {
        auto event = playback_->poll_event();
        if (!event) return;
        if (event_session(*event) != state_.session) continue;
        apply_event(*event);
    }
}

void App::apply_event(const PlaybackEvent& any) {
    if (const auto* info = std::get_if<event::VideoInfo>(&any)) {
        // The settings popup's "Flux" line: the decoded height and how it is decoded, once the stream says.
        tick_.hardware_decoder = info->hwdec.value_or("");
        if (tick_.hardware_decoder.empty() || tick_.hardware_decoder == "no") {
            main_window_.set_render_size_text(QStringLiteral("%1p · logiciel").arg(info->height));
        } else {
            main_window_.set_render_size_text(
                QStringLiteral("%1p · %2").arg(info->height).arg(QString::fromStdString(tick_.hardware_decoder)));
        }
        if (state_.selected_height != 0 && state_.selected_height != info->height) {
            main_window_.set_status_text(
                QString::fromStdString(fmt::format("Résolution décodée {}×{}, différente du flux sélectionné {}p. "
                                                   "Consultez le diagnostic.",
                                                   info->width, info->height, state_.selected_height)));
            trace_line_fmt("perf.cadence.resolution-mismatch session={} selected={} decoded={}x{}", info->session,
                           state_.selected_height, info->width, info->height);
        }
    } else if (std::holds_alternative<event::Loaded>(any)) {
        trace_line_fmt("ui.loaded session={}", state_.session);
        state_.loaded = true;
        trace_line_fmt("perf.loaded session={} click-ms={}", state_.session,
                       duration_cast<Millis>(since(state_.opened_at, clock_.now())).count());
        main_window_.set_stream_loading(false);
        main_window_.set_playback_started(true);
        main_window_.set_playing(!state_.paused);
        main_window_.set_status_text(QStringLiteral("Lecture en cours."));
        if (gl_) {
            gl_->state->show_pictures();
            window_->update();
        }
        if (state_.current_video) write_history();
    } else if (const auto* ended = std::get_if<event::Ended>(&any)) {
        request_position_save(true);
        state_.loaded = false;
        if (main_window_.autoplay_enabled() && main_window_.watch_suggestions_available()) {
            trace_line("ui.autoplay.next");
            play_up_next_entry(0);
            return;
        }
        main_window_.set_playing(false);
        main_window_.set_playback_started(false);
        main_window_.set_stream_loading(false);
        main_window_.set_status_text(QStringLiteral("Lecture terminée. Cliquez sur Lecture pour relancer."));
        playback_->send(request::Close{ended->session});
    } else if (const auto* error = std::get_if<event::Error>(&any)) {
        trace_line_fmt("ui.player-error session={}", error->session);
        state_.stream_cache.reset();
        bool again = false;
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
            open_video(*state_.current_video, state_.requested_quality, state_.auto_limit, state_.start_position,
                       false, false);
            return;
        }
        state_.loaded = false;
        show_playback_failure("MPV", error->message);
        playback_->send(request::Close{error->session});
    } else if (const auto* status = std::get_if<event::Status>(&any)) {
        apply_status(*status);
    } else if (const auto* silent = std::get_if<event::NoSoundOutput>(&any)) {
        trace_line_fmt("ui.notice.no-sound-output session={}", silent->session);
        main_window_.set_notice_text(QStringLiteral("Aucune sortie audio disponible : la vidéo est lue sans le son."));
    }
}

void App::apply_status(const event::Status& status) {
    if (!state_.loaded) return;
    if (trace_frame_capture_enabled()) {
        frame_integrity_capture().track_pause(capture_window(main_window_, window_), state_.session, status.pause);
    }
    main_window_.set_playback_position(static_cast<float>(status.time_pos));
    main_window_.set_playback_duration(static_cast<float>(status.duration));
    const bool window = main_window_.is_live() && status.live.has_value();
    main_window_.set_live_window_available(window);
    if (window) {
        const double length = status.live->end - status.live->start;
        main_window_.set_live_window_length(static_cast<float>(length));
        main_window_.set_live_window_position(
            static_cast<float>(std::clamp(status.time_pos - status.live->start, 0.0, length)));
    } else {
        main_window_.set_live_window_length(0);
        main_window_.set_live_window_position(0);
    }
    // Only a change the player reports reaches the window: a status sent before a mute command took effect
    // must not undo the user's newer choice.
    if (status.mute != tick_.reported_mute) {
        tick_.reported_mute = status.mute;
        main_window_.set_muted(status.mute);
    }
    main_window_.set_playing(!status.pause && !status.paused_for_cache);
    const bool buffering = status.paused_for_cache && !status.pause;
    main_window_.set_buffering(buffering);
    if (status.pause && !state_.paused) request_position_save(false);
    state_.paused = status.pause;

    const Instant now = clock_.now();
    if (buffering) {
        main_window_.set_status_text(QStringLiteral("Mise en mémoire tampon…"));
        if (!state_.buffering_since) state_.buffering_since = now;
        const bool long_enough = duration_cast<Seconds>(since(*state_.buffering_since, now)).count() >= 8;
        const std::uint32_t limit = state_.auto_limit;
        const std::uint32_t lower = limit == 1080 ? 720 : limit == 720 ? 480 : limit == 480 ? 360 : 0;
        if (state_.requested_quality.is_auto() && long_enough && lower != 0 && state_.current_video) {
            open_video(*state_.current_video, StreamQuality::automatic(), lower, status.time_pos, false, false);
        }
    } else if (state_.buffering_since) {
        state_.buffering_since.reset();
        main_window_.set_status_text(status.pause ? QStringLiteral("Lecture en pause.")
                                                  : QStringLiteral("Lecture en cours."));
    }
}

void App::write_history() {
    // Written by "playback-progress", whose busy wait for the write lock never holds the tick; the outcome comes
    // back through the saver (apply_history_written).
    trace_line("ui.history.begin");
    if (std::optional<std::string> dropped = saver_.offer_history_view(*state_.current_video)) {
        apply_history_written(Error{*dropped});
    }
}

void App::apply_history_written(const Status& written) {
    trace_line("ui.history.end");
    if (!written) {
        main_window_.set_status_text(QString::fromStdString(
            fmt::format("Lecture active ; historique non enregistré : {}", written.error().message)));
        return;
    }
    // The history page shown meanwhile takes the row now.
    if (main_window_.current_page() == QStringLiteral("Historique") && !main_window_.settings_open()) {
        show_library_list(LibraryList::History, RowsRead::SameListAgain);
    }
}

}  // namespace brisquelle
