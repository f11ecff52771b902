// Opening a video on the watch page, ending its session, reopening it at another quality, and the position saves
// that go with them.

#include <QQuickWindow>
#include <QString>

#include <fmt/format.h>

#include "base/ids.h"
#include "base/trace.h"
#include "core/controllers/playback_controller.h"
#include "core/controllers/run_context.h"
#include "core/controllers/up_next.h"
#include "core/controllers/watch_page.h"
#include "core/controllers/window_modes.h"
#include "core/rows/labels.h"
#include "core/rows/video_rows.h"
#include "library/queries.h"
#include "tools/youtube/extraction.h"

namespace brisquelle {

// The place comes from the window's position and duration, so a caller has to ask for the save
// before it resets them. Nothing is offered until the session's stream has loaded, so the start
// position shown during an extraction is not written down as a place reached.
void PlaybackController::request_position_save(bool ended, bool only_when_moved) {
    if (position_saves_ended_ || !state_.loaded || !state_.current_video) return;
    PositionSave save{*state_.current_video, static_cast<double>(run_.window.playback_position()),
                      static_cast<double>(run_.window.playback_duration()), ended};
    SavedPlace place{save.entry.id, save.position, save.duration, ended};
    // A tick that finds the same video, position, duration and ended flag as the last accepted
    // save offers nothing. Calls without only_when_moved go through even when the place is
    // unchanged.
    if (only_when_moved && place == last_saved_) return;
    // A refused offer shows its text and leaves last_saved_ alone, so the next call with
    // only_when_moved still sees a place to save.
    if (auto dropped = offer_position_save(setup_.saver, std::move(save))) {
        run_.window.set_notice_text(q(*dropped));
        return;
    }
    last_saved_ = std::move(place);
}

// Starts a new session for the entry; the stream itself arrives later through the results channel.
// The entry is taken by value because on_quality_changed passes state_.current_video, which is
// reassigned here. An auto_limit of 0 means the default chosen in start().
void PlaybackController::open_video(VideoEntry entry, StreamQuality quality, std::uint32_t auto_limit, double start,
                                    bool paused, bool reveal) {
    if (!run_.guard()) return;
    MainWindow& window = run_.window;
    const LibraryConnection& db = run_.library;
    if (auto_limit == 0) auto_limit = default_auto_limit_;
    // This has to come first: the steps below replace the current video, clear loaded and
    // overwrite the window's position, all of which the save reads.
    request_position_save(false);

    up_next_.video_opening(entry);

    // Reopening the same video, for instance at another quality, keeps its error count; only a
    // different id starts again at zero.
    if (!state_.current_video || state_.current_video->id != entry.id) state_.player_errors = 0;
    const Instant now = run_.clock.now();
    std::optional<StreamInfo> reused;
    // The limit compared here is already the resolved one, so a call with 0 matches an entry
    // stored under the default. The stream is copied, which leaves the cache entry in place for
    // another reopening.
    if (state_.stream_cache &&
        cache_serves(*state_.stream_cache, entry, quality, auto_limit, now, setup_.wall_file_time())) {
        reused = state_.stream_cache->stream;
    }
    state_.opened_at = now;
    state_.first_frame_seen = false;
    state_.from_cache = reused.has_value();
    // Read before the flag is cleared, since the choice about Close further down depends on it.
    const bool previous_stopped = state_.stopped;
    state_.stopped = false;
    // The old flag is raised and then replaced, not lowered again: a worker of the previous
    // session holds its own share of it and stays cancelled, while the new session starts with a
    // fresh one.
    state_.cancel->store(true);
    const std::uint64_t session = ++state_.session;
    state_.cancel = std::make_shared<CancelFlag>(false);
    state_.current_video = entry;
    state_.requested_quality = quality;
    // Reads state_.requested_quality, so it has to follow that assignment.
    update_quality_options(std::nullopt);
    state_.auto_limit = auto_limit;
    state_.start_position = start < 0 ? 0 : start;
    state_.paused = paused;
    state_.loaded = false;
    state_.interrupted_at.reset();
    state_.selected_height = 0;
    state_.buffering_since.reset();

    trace_line_fmt("ui.begin session={}", session);
    window.set_error_message({});
    window.set_is_live(false);
    window.set_live_window_available(false);
    window.set_live_window_length(0);
    window.set_live_window_position(0);
    trace_line_fmt("perf.cadence.request session={} quality={} auto-limit={} selector={} resume={:.3f} paused={}",
                   session, quality.is_auto() ? std::string("Auto") : fmt::format("{}p", *quality.height),
                   auto_limit, format_selector(quality, auto_limit), state_.start_position, paused);
    // Close is left out only when a stopped session is reopened from the cache, where stop_session
    // has already sent Stop. A cache hit during playback still closes the old stream.
    if (!(reused && previous_stopped) && service_) service_->send(request::Close{session});

    window.set_current_video_title(q(entry.title));
    window.set_current_video_channel(q(entry.channel));
    window.set_current_channel_subscribed(follows_channel_of(db, entry));
    // A failed library lookup shows the video as not being a favourite.
    auto favourite = favorite_exists(db, entry.id);
    window.set_current_video_favorite(favourite && *favourite);
    window.set_current_video_url(q(watch_address(entry.id)));
    window.set_current_video_views(q(entry.views));
    window.set_current_video_date({});
    window.set_current_video_description({});
    window.set_current_video_followers({});
    const VideoItem item = video_item_from_entry(entry, run_.thumbnail_lookup(), &db);
    window.set_current_channel_logo(item.logo);
    window.set_current_channel_has_logo(item.has_logo);
    show_current_video_thumbnail();
    window.set_current_channel_initial(item.initial);
    window.set_current_channel_color(item.avatar_color);
    if (reveal) reveal_player(window);
    window.set_playback_started(false);
    window.set_stream_loading(true);
    window.set_playing(false);
    // Nothing of the stream before stays under the spinner: its picture, its length, its stream line.
    window.set_playback_position(static_cast<float>(start));
    window.set_playback_duration(0);
    window.set_video_frame(QImage());
    window.set_render_size_text({});
    // With the GL output the picture lives in the renderer's state, not in video_frame, so it is
    // blanked there and a redraw requested to make that visible.
    if (gl_) {
        gl_->state->blank_picture();
        run_.quick_window->update();
    }
    window.set_status_text(QStringLiteral("Extraction du flux avec yt-dlp…"));

    if (reused) {
        trace_line_fmt("perf.resolve.cache-hit session={}", session);
        // A cached stream takes the same channel as an extracted one, so it is applied when the
        // results are drained and not inside this call.
        run_.results->try_send(WorkerResult{StreamResolved{session, std::move(*reused)}});
        return;
    }
    ResolveRequest request{entry, quality, state_.cancel, session, auto_limit};
    // The thread gets copies of the request and services and a share of the channel, never the
    // controller itself.
    auto started = run_.background.start(
        fmt::format("resolve-{}", session), state_.cancel,
        [results = run_.results, request = std::move(request), services = setup_.resolve] {
            results->try_send(WorkerResult{resolve_stream_worker(request, services)});
        });
    if (!started) {
        // Without its thread the session has no stream: shown as a failed extraction, and the run goes on.
        show_playback_failure("extraction du flux",
                              fmt::format("Création du thread d’extraction : {}", started.error().message));
    }
}

void PlaybackController::play_up_next(int index, bool reveal) {
    std::optional<VideoEntry> entry = up_next_.take(index);
    if (entry) open_video(std::move(*entry), StreamQuality::automatic(), 0, 0.0, false, reveal);
}

// Raising the session number without opening anything makes frames still under way stale for
// tick_video_frame. The current video is kept, so it can be opened again.
void PlaybackController::stop_session() {
    if (!run_.guard()) return;
    // Saved before loaded is cleared and the window's position is set back to 0.
    request_position_save(false);
    trace_line("ui.stop-session");
    state_.cancel->store(true);
    const std::uint64_t session = ++state_.session;
    state_.loaded = false;
    state_.interrupted_at.reset();
    state_.stopped = true;
    state_.buffering_since.reset();
    if (service_) service_->send(request::Stop{session});
    MainWindow& window = run_.window;
    window.set_stream_loading(false);
    window.set_playback_started(false);
    window.set_playing(false);
    window.set_playback_position(0);
    window.set_playback_duration(0);
    window.set_video_frame(QImage());
    window.set_status_text(QStringLiteral("Lecture arrêtée. Cliquez sur Lecture pour reprendre au début."));
}

void PlaybackController::on_quality_changed(const QString& label) {
    if (!run_.guard() || run_.window.stream_loading()) return;
    StreamQuality quality;
    if (label == QStringLiteral("Auto")) {
        quality = StreamQuality::automatic();
    } else if (label == QStringLiteral("360p") || label == QStringLiteral("480p") || label == QStringLiteral("720p") ||
               label == QStringLiteral("1080p")) {
        // Dropping the last character turns "720p" into 720.
        quality = StreamQuality::lines(label.chopped(1).toUInt());
    } else {
        return;
    }
    if (!state_.current_video) return;
    // The pause is carried over only once playback has begun; before that the reopened video
    // plays.
    const bool paused = run_.window.playback_started() && state_.paused;
    open_video(*state_.current_video, quality, 0, run_.window.playback_position(), paused, true);
}

void PlaybackController::update_quality_options(const std::optional<std::vector<std::string>>& labels) {
    std::optional<QStringList> given;
    if (labels) {
        given.emplace();
        for (const std::string& label : *labels) given->append(q(label));
    }
    MainWindow& window = run_.window;
    const std::vector<QString>& rows = window.quality_options()->rows();
    const QStringList shown(rows.begin(), rows.end());
    // Absent labels stay distinct from an empty list, so the plan can tell "not known yet" from
    // "none".
    const QualityOptions plan = plan_quality_options(state_.requested_quality, shown, given);
    if (plan.changed) window.quality_options()->replace_rows({plan.labels.begin(), plan.labels.end()});
    window.set_selected_quality(plan.selected);
}

void PlaybackController::show_current_video_thumbnail() {
    const ThumbnailBook& book = run_.thumbnails;
    QImage shown;
    if (state_.current_video) {
        QImage picture = book.thumbnail_state_for(state_.current_video->id);
        // Copies of a QImage share their cache key, so this recognises the placeholder without
        // comparing pixels and treats it as no thumbnail.
        if (picture.cacheKey() != book.placeholder().cacheKey()) shown = std::move(picture);
    }
    // Null images both have key 0, so a missing thumbnail is not set again either.
    if (shown.cacheKey() == run_.window.current_video_thumbnail().cacheKey()) return;
    run_.window.set_current_video_thumbnail(shown);
    run_.window.set_current_video_has_thumbnail(!shown.isNull());
}

}  // namespace brisquelle
