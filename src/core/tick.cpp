// The 16 ms UI tick: its entry and pace, the tick at once when a worker hands something over, and the steps of the
// run itself (thumbnails, the worker results, the notice's expiry) between the controllers' steps, in the tick's
// order.

#include <QThread>

#include <chrono>

#include "base/cadence.h"
#include "base/trace.h"
#include "core/app.h"
#include "core/controllers/engine_controller.h"
#include "core/controllers/library_controller.h"
#include "core/controllers/playback_controller.h"
#include "core/controllers/thumbnail_rows.h"
#include "core/controllers/video_grid.h"

namespace brisquelle {
namespace {

using std::chrono::duration_cast;
using Seconds = std::chrono::seconds;

}  // namespace

void App::tick() {
    // A tick run at once hands back to the timer's pace.
    if (ticker_.intervalAsDuration() == std::chrono::milliseconds{0}) ticker_.setInterval(TickPace::kActive);
    if (QThread::currentThread() != ui_thread_ || window_.isNull() || !first_frame_shown_) return;
    engine_section_->begin();
    trace_line("ui.tick.begin");
    const Instant begin = clock_.now();
    bool search_trace = false;
    if (main_window_.search_busy() &&
        duration_cast<Seconds>(since(tick_.search_trace_time, begin)).count() >= 1) {
        tick_.search_trace_time = begin;
        trace_line("search.ui.tick.begin");
        search_trace = true;
    }
    const std::uint64_t session = playback_->state().session;

    playback_->tick_display_size();
    const bool cadence = trace_cadence_enabled();
    playback_->tick_cadence_line();
    playback_->tick_video_frame();
    playback_->tick_events();
    tick_thumbnails(search_trace);
    tick_worker_results();
    tick_library_writes();
    library_->read_ahead();
    if (search_trace) trace_line("search.ui.subscriptions.begin");
    if (search_trace) trace_line("search.ui.home.begin");
    channel_pages_.tick(playback_->current_video());
    up_next_->tick();
    tick_notice();
    playback_->tick_graphics_status();
    playback_->tick_position_save();
    engine_section_->tick();

    if (search_trace) trace_line("search.ui.tick.end");
    trace_line("ui.tick.end");
    if (cadence) record_cadence("ui-tick", session, since(begin, clock_.now()), false);

    // A video that plays or buffers, a notice that expires, a worker thread of its own or a trace that samples
    // every tick keeps the 16 ms pace; so does anything that changed during the tick. A paused or ended video
    // does not: what changes it comes through a hand-off (a status, a frame) or the window, and wakes the tick.
    const bool busy = cadence || main_window_.playing() || main_window_.buffering() ||
                      main_window_.stream_loading() || main_window_.search_busy() ||
                      !main_window_.notice_text().isEmpty() || background_.running() > 0;
    const auto next = pace_.after_tick(busy);
    if (ticker_.intervalAsDuration() != next) ticker_.setInterval(next);
}

void App::tick_change_seen() {
    pace_.note_activity();
    if (ticker_.isActive() && ticker_.intervalAsDuration() != TickPace::kActive) ticker_.start(TickPace::kActive);
}

void App::tick_at_once() {
    pace_.note_activity();
    if (ticker_.isActive() && first_frame_shown_ && !window_.isNull()) ticker_.start(0);
}

void App::search_watchdog_tick() {
    if (search_) search_->watchdog_tick();
}

void App::tick_thumbnails(bool search_trace) {
    ThumbnailScreen screen{main_window_.player_visible(), main_window_.settings_open(),
                           main_window_.current_page().toStdString(),
                           static_cast<int>(main_window_.first_visible_row()),
                           static_cast<int>(main_window_.visible_row_end()),
                           playback_->current_video() ? playback_->current_video()->id : std::string()};
    thumbnails_->thumbnail_step(
        screen,
        [this] {
            show_decoded_thumbnails(main_window_, *thumbnails_, grid_->entries());
            playback_->show_current_video_thumbnail();
        },
        search_trace);
}

void App::tick_worker_results() {
    for (int i = 0; i < 64; ++i) {
        auto result = results_->try_receive();
        if (!result) return;
        if (auto* done = std::get_if<SearchDone>(&*result)) {
            search_->apply_done(std::move(*done));
        } else if (auto* resolved = std::get_if<StreamResolved>(&*result)) {
            playback_->apply_stream_resolved(std::move(*resolved));
        } else {
            library_->apply_read_ahead(std::move(std::get<ListReadAhead>(*result)));
        }
    }
}

void App::tick_library_writes() {
    while (std::optional<WriteDone> done = saver_.take_write_outcome()) {
        if (const auto* setting = std::get_if<SettingWrite>(&done->write)) {
            apply_setting_written(settings_context(), *setting, done->status);
        } else if (std::holds_alternative<FavoriteWrite>(done->write)) {
            library_->apply_favorite_written(*done);
        } else if (std::holds_alternative<ClearHistoryWrite>(done->write)) {
            library_->apply_history_cleared(*done);
        } else {
            channel_pages_.apply_write_done(*done);
        }
    }
}

void App::tick_notice() {
    const Instant now = clock_.now();
    const QString notice = main_window_.notice_text();
    if (notice != tick_.notice_text) {
        tick_.notice_text = notice;
        tick_.notice_seen_at = now;
    }
    if (!notice.isEmpty() && duration_cast<Seconds>(since(tick_.notice_seen_at, now)).count() >= 4) {
        main_window_.set_notice_text({});
    }
}

}  // namespace brisquelle
