// The player's controls (pause, stop, speed, seek, back to live, volume, mute, quality), the window's close
// request and the end of the session at shutdown.

#include "base/trace.h"
#include "core/controllers/playback_controller.h"
#include "core/controllers/run_context.h"

namespace brisquelle {

void PlaybackController::wire_callbacks() {
    MainWindow* w = &run_.window;
    QObject::connect(w, &MainWindow::pause_toggle, w, [this] { on_pause(); });
    QObject::connect(w, &MainWindow::stop_playback, w, [this] { on_stop(); });
    QObject::connect(w, &MainWindow::speed_changed, w,
                     [this](float factor) { send_command(Speed{static_cast<double>(factor)}); });
    QObject::connect(w, &MainWindow::seek, w, [this](float seconds) { on_seek(seconds); });
    QObject::connect(w, &MainWindow::back_to_live, w, [this] { on_back_to_live(); });
    QObject::connect(w, &MainWindow::volume_set, w,
                     [this](float volume) { send_command(Volume{static_cast<double>(volume)}); });
    QObject::connect(w, &MainWindow::mute_changed, w, [this](bool muted) { send_command(Mute{muted}); });
    QObject::connect(w, &MainWindow::quality_changed, w, [this](const QString& label) { on_quality_changed(label); });
}

void PlaybackController::send_command(PlayerCommand command) {
    if (service_) service_->send(request::Command{std::move(command), state_.session});
}

void PlaybackController::on_seek(float seconds) {
    trace_line("ui.seek");
    if (!run_.guard() || !service_) return;
    if (run_.window.is_live()) {
        service_->send(request::LiveSeek{static_cast<double>(seconds), state_.session});
    } else {
        send_command(Seek{static_cast<double>(seconds)});
    }
}

void PlaybackController::on_back_to_live() {
    const MainWindow& window = run_.window;
    if (!run_.guard() || !service_ || !window.is_live() || !window.live_window_available()) return;
    service_->send(request::LiveSeek{std::nullopt, state_.session});
}

void PlaybackController::on_pause() {
    trace_line("ui.pause");
    if (!run_.guard() || run_.window.stream_loading()) return;
    if (run_.window.playback_started()) {
        send_command(TogglePause{});
        return;
    }
    if (state_.current_video) {
        open_video(*state_.current_video, state_.requested_quality, state_.auto_limit,
                   state_.interrupted_at.value_or(0), false, true);
    }
}

void PlaybackController::on_stop() {
    stop_session();
    if (!run_.guard()) return;
    run_.window.set_current_video_title({});
    run_.window.set_player_visible(false);
}

void PlaybackController::on_window_close() {
    trace_line("ui.window-close");
    if (!run_.guard()) return;
    request_position_save(false);
    // That save is the session's last. Once the render context is gone libmpv drops the picture and, without a sound
    // output, has nothing left to time: its statuses carry position 0, which the shutdown's save would store.
    position_saves_ended_ = true;
    // Qt destroys the window's surface as it accepts the request: the render context goes first.
    release_window_video();
}

void PlaybackController::end_session() {
    request_position_save(false);
    state_.cancel->store(true);
    if (service_) service_->send(request::Close{state_.session});
}

}  // namespace brisquelle
