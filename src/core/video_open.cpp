// Opening a video on the watch page, ending its session, reopening it at another quality, and the position
// saves that go with them.

#include <QString>

#include <chrono>

#include <fmt/format.h>

#include "base/hosts.h"
#include "base/ids.h"
#include "base/trace.h"
#include "core/app.h"
#include "library/queries.h"
#include "core/rows/entries.h"
#include "core/rows/labels.h"
#include "core/rows/video_rows.h"
#include "tools/youtube/extraction.h"

namespace brisquelle {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// The first `count` characters (code points) of a UTF-8 text, after trimming white space at both ends.
std::string suggestions_query(const VideoEntry& entry) {
    // The space between channel and title disappears with the trimming when either is empty.
    QString query = q(entry.channel + " " + entry.title).trimmed();
    // Cut in UTF-32 because a cut in UTF-16 could split a surrogate pair and leave half a
    // character at the end.
    std::u32string chars = query.toStdU32String();
    if (chars.size() > kSuggestionsQueryCharacters) chars.resize(kSuggestionsQueryCharacters);
    return QString::fromStdU32String(chars).toStdString();
}

// A cached stream serves only the same video, quality and ceiling, while younger than 300 s on the monotonic
// clock and while its addresses stay valid for 60 s more on the wall clock.
bool cache_serves(const StreamCacheEntry& cache, const VideoEntry& entry, StreamQuality quality,
                  std::uint32_t auto_limit, Instant now, std::int64_t wall_file_time) {
    // The quality ceiling must match too: the same video at automatic quality but under another
    // limit may have been resolved to a different stream.
    if (cache.video_id != entry.id || !(cache.quality == quality) || cache.auto_limit != auto_limit) return false;
    const auto age = now < cache.stored_at ? Duration::zero() : now - cache.stored_at;
    // Whole seconds again: 299.9 s counts as 299 and still serves, 300 s does not. A storing time
    // later than `now` counts as age zero.
    if (std::chrono::duration_cast<std::chrono::seconds>(age).count() >= 300) return false;
    // A stream whose expiry is unknown is never reused, since nothing tells whether its addresses
    // still work.
    if (!cache.expiry) return false;
    std::int64_t margin = 0;
    // If adding the 60 s overflows, the cache is refused rather than compared with a wrapped,
    // meaningless time.
    if (__builtin_add_overflow(wall_file_time, 60 * kFileTimePerSecond, &margin)) return false;
    return margin < *cache.expiry;
}

}  // namespace

std::string watch_address(std::string_view video_id) {
    return fmt::format("https://{}/watch?v={}", hosts::kVideoSite, video_id);
}

// Does nothing until the stream is loaded, so a session that never started cannot replace a saved
// position with its own. open_video and stop_session clear `loaded`, which is why they call this
// first.
void App::request_position_save(bool ended) {
    if (!state_.loaded || !state_.current_video) return;
    PositionSave save{*state_.current_video, static_cast<double>(main_window_.playback_position()),
                      static_cast<double>(main_window_.playback_duration()), ended};
    if (auto dropped = offer_position_save(saver_, std::move(save))) main_window_.set_status_text(q(*dropped));
}

// Starts a new session for a video: saves the old position, renews the suggestions if the video
// differs, cancels the old extraction, resets state and page, then gets a stream from the cache or
// a worker. Either way the stream arrives through results_ and apply_stream_resolved opens it.
void App::open_video(VideoEntry entry, StreamQuality quality, std::uint32_t auto_limit, double start, bool paused,
                     bool reveal) {
    if (!guard()) return;
    // Zero stands for the default ceiling. It is replaced before the cache check so that
    // comparison and storage both use the real value.
    if (auto_limit == 0) auto_limit = default_auto_limit_;
    request_position_save(false);

    // Reopening the same video, as on_quality_changed does, keeps its suggestions and their
    // running search.
    if (!suggestions_.video_id || *suggestions_.video_id != entry.id) {
        std::vector<VideoEntry> queue = std::exchange(up_next_queue_, {});
        suggestions_.cancel->store(true);
        // A fresh flag, not the old one set back to false: the old job still holds the old flag
        // and would otherwise run on as if never cancelled.
        suggestions_.cancel = std::make_shared<CancelFlag>(false);
        const std::uint64_t job = ++suggestions_.job_number;
        suggestions_.video_id = entry.id;
        suggestions_.up_next.clear();
        // The queue left by play_up_next_entry or on_play_result fills the list at once; the
        // search results are collected into the same list when they come.
        collect_playable_entries(suggestions_.up_next, entry.id, queue);
        show_watch_suggestions(suggestions_.up_next);
        main_window_.set_watch_suggestions_loading(true);
        const std::string query = suggestions_query(entry);
        auto started = background_.start(
            "watch-suggestions", suggestions_.cancel,
            [results = suggestion_results_, search = suggestions_.job, query, cancel = suggestions_.cancel, job] {
                results->try_send(WatchSuggestionsResult{job, search(query, kSuggestionsCount, cancel.get())});
            });
        // Without a thread no result will come to end the loading sign, so it is ended here.
        if (!started) main_window_.set_watch_suggestions_loading(false);
    }

    // Errors add up across reopenings of the same video and start from zero only for another one.
    if (!state_.current_video || state_.current_video->id != entry.id) state_.player_errors = 0;
    const Instant now = clock_.now();
    std::optional<StreamInfo> reused;
    if (state_.stream_cache &&
        cache_serves(*state_.stream_cache, entry, quality, auto_limit, now, config_.wall_file_time())) {
        // A copy, so the cache entry can serve again at the next reopening.
        reused = state_.stream_cache->stream;
    }
    state_.opened_at = now;
    state_.first_frame_seen = false;
    state_.from_cache = reused.has_value();
    // Kept before the flag is cleared, because the choice whether to send Close further down
    // depends on it.
    const bool previous_stopped = state_.stopped;
    state_.stopped = false;
    // The old extraction is told to stop, and the raised session number makes
    // apply_stream_resolved drop its result should it finish anyway. The new session gets its own
    // flag.
    state_.cancel->store(true);
    const std::uint64_t session = ++state_.session;
    state_.cancel = std::make_shared<CancelFlag>(false);
    state_.current_video = entry;
    state_.requested_quality = quality;
    // Reads requested_quality, so it must follow that assignment. Without labels the stream's
    // qualities are still unknown; apply_stream_resolved calls it again with the real ones.
    update_quality_options(std::nullopt);
    state_.auto_limit = auto_limit;
    state_.start_position = start < 0 ? 0 : start;
    state_.paused = paused;
    state_.loaded = false;
    state_.selected_height = 0;
    state_.buffering_since.reset();

    trace_line_fmt("ui.begin session={}", session);
    main_window_.set_error_message({});
    main_window_.set_is_live(false);
    main_window_.set_live_window_available(false);
    main_window_.set_live_window_length(0);
    main_window_.set_live_window_position(0);
    trace_line_fmt("perf.cadence.request session={} quality={} auto-limit={} selector={} resume={:.3f} paused={}",
                   session, quality.is_auto() ? std::string("Auto") : fmt::format("{}p", *quality.height),
                   auto_limit, format_selector(quality, auto_limit), state_.start_position, paused);
    // Close is left out only when a cached stream follows a stop: stop_session has already sent
    // Stop and the Open comes with the next results. In all other cases the player is told to
    // close first.
    if (!(reused && previous_stopped) && playback_) playback_->send(request::Close{session});

    main_window_.set_current_video_title(q(entry.title));
    main_window_.set_current_video_channel(q(entry.channel));
    const std::string channel_id = video_channel_id(*db_, entry);
    bool subscribed = false;
    if (is_channel_id(channel_id)) {
        // A failed lookup counts as not subscribed; the video opens all the same.
        auto exists = subscription_exists(*db_, channel_id);
        subscribed = exists && *exists;
    }
    main_window_.set_current_channel_subscribed(subscribed);
    auto favourite = favorite_exists(*db_, entry.id);
    main_window_.set_current_video_favorite(favourite && *favourite);
    main_window_.set_current_video_url(q(watch_address(entry.id)));
    main_window_.set_current_video_views(q(entry.views));
    // Date, description and followers are emptied so that the previous video's do not show until
    // apply_stream_resolved fills them.
    main_window_.set_current_video_date({});
    main_window_.set_current_video_description({});
    main_window_.set_current_video_followers({});
    const VideoItem item = video_item_from_entry(entry, thumbnail_lookup(), &*db_);
    main_window_.set_current_channel_logo(item.logo);
    main_window_.set_current_channel_has_logo(item.has_logo);
    show_current_video_thumbnail();
    main_window_.set_current_channel_initial(item.initial);
    main_window_.set_current_channel_color(item.avatar_color);
    if (reveal) reveal_player();
    main_window_.set_playback_started(false);
    main_window_.set_stream_loading(true);
    main_window_.set_playing(false);
    // Nothing of the stream before stays under the spinner: its picture, its length, its stream line.
    main_window_.set_playback_position(static_cast<float>(start));
    main_window_.set_playback_duration(0);
    main_window_.set_video_frame(QImage());
    main_window_.set_render_size_text({});
    if (gl_) {
        gl_->state->blank_picture();
        window_->update();
    }
    main_window_.set_status_text(QStringLiteral("Extraction du flux avec yt-dlp…"));

    if (reused) {
        trace_line_fmt("perf.resolve.cache-hit session={}", session);
        // The cached stream takes the same channel as a worker's, so apply_stream_resolved handles
        // both and runs on a later tick, after this method has finished.
        results_->try_send(WorkerResult{StreamResolved{session, std::move(*reused)}});
        return;
    }
    ResolveRequest request{entry, quality, state_.cancel, session, auto_limit};
    auto started = background_.start(
        fmt::format("resolve-{}", session), state_.cancel,
        [results = results_, request = std::move(request), services = config_.resolve] {
            results->try_send(WorkerResult{resolve_stream_worker(request, services)});
        });
    if (!started) {
        // Without its thread the session has no stream: shown as a failed extraction, and the run goes on.
        show_playback_failure("extraction du flux",
                              fmt::format("Création du thread d’extraction : {}", started.error().message));
    }
}

void App::stop_session() {
    if (!guard()) return;
    // Must come before `loaded` is cleared and the position set to 0, or the place reached would
    // be lost.
    request_position_save(false);
    trace_line("ui.stop-session");
    state_.cancel->store(true);
    // A new number without a new stream: an extraction still under way now belongs to an outdated
    // session. The current video stays set so that it can be played again.
    const std::uint64_t session = ++state_.session;
    state_.loaded = false;
    state_.stopped = true;
    state_.buffering_since.reset();
    if (playback_) playback_->send(request::Stop{session});
    main_window_.set_stream_loading(false);
    main_window_.set_playback_started(false);
    main_window_.set_playing(false);
    main_window_.set_playback_position(0);
    main_window_.set_playback_duration(0);
    main_window_.set_video_frame(QImage());
    main_window_.set_status_text(QStringLiteral("Lecture arrêtée. Cliquez sur Lecture pour reprendre au début."));
}

void App::on_quality_changed(const QString& label) {
    if (!guard() || main_window_.stream_loading()) return;
    StreamQuality quality;
    if (label == QStringLiteral("Auto")) {
        quality = StreamQuality::automatic();
    } else if (label == QStringLiteral("360p") || label == QStringLiteral("480p") || label == QStringLiteral("720p") ||
               label == QStringLiteral("1080p")) {
        // Drops the final letter and reads the rest: "720p" becomes 720. The labels were checked
        // above, so the conversion cannot fail.
        quality = StreamQuality::lines(label.chopped(1).toUInt());
    } else {
        return;
    }
    if (!state_.current_video) return;
    // A pause carries over only if playback had started; otherwise the reopened video plays.
    const bool paused = main_window_.playback_started() && state_.paused;
    open_video(*state_.current_video, quality, 0, main_window_.playback_position(), paused, true);
}

// No value means the qualities are not known yet, which differs from a known but empty list; the
// plan receives that difference.
void App::update_quality_options(const std::optional<std::vector<std::string>>& labels) {
    std::optional<QStringList> given;
    if (labels) {
        given.emplace();
        for (const std::string& label : *labels) given->append(q(label));
    }
    const std::vector<QString>& rows = main_window_.quality_options()->rows();
    const QStringList shown(rows.begin(), rows.end());
    const QualityOptions plan = plan_quality_options(state_.requested_quality, shown, given);
    // Rows are replaced only when the plan differs from those shown, and the selection is set
    // afterwards, when the list it refers to is in place.
    if (plan.changed) main_window_.quality_options()->replace_rows({plan.labels.begin(), plan.labels.end()});
    main_window_.set_selected_quality(plan.selected);
}

}  // namespace brisquelle
