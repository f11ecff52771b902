// The 16 ms UI tick, second half: thumbnails, worker results, watch suggestions, notices, the graphics status,
// position saves and engine reports.

#include <chrono>

#include <fmt/format.h>

#include "base/trace.h"
#include "core/app.h"
#include "core/rows/entries.h"
#include "core/rows/labels.h"
#include "core/rows/video_rows.h"
#include "tools/youtube/extraction.h"

namespace brisquelle {
namespace {

using std::chrono::duration_cast;
using Seconds = std::chrono::seconds;

// Never negative: an instant recorded later than `now` counts as zero elapsed time, so the timers
// below wait instead of firing on a negative age.
Duration since(Instant earlier, Instant now) { return now < earlier ? Duration::zero() : now - earlier; }

QString q(const std::string& text) { return QString::fromStdString(text); }

// Choice 0 gives 15 s and choice 2 gives 60 s. Choice 1 and every other value fall to 30 s, so an
// unknown choice still yields a usable length.
int buffer_seconds_for(int choice) { return choice == 0 ? 15 : choice == 2 ? 60 : 30; }

}  // namespace

// Takes a snapshot of what is on screen and hands it to the thumbnail step together with a
// callback that brings the row pictures up to date. Without a thumbnail book the tick skips all of
// it.
void App::tick_thumbnails(bool search_trace) {
    if (!thumbnails_) return;
    ThumbnailScreen screen{main_window_.player_visible(), main_window_.settings_open(),
                           main_window_.current_page().toStdString(),
                           static_cast<int>(main_window_.first_visible_row()),
                           static_cast<int>(main_window_.visible_row_end())};
    thumbnails_->thumbnail_step(screen, [this] { refresh_thumbnail_rows(); }, search_trace);
}

// Brings the pictures of all video lists in line with the book, touching only the rows whose
// picture differs. It dereferences thumbnails_, so the book must exist; tick_thumbnails tests that
// before passing this as a callback.
void App::refresh_thumbnail_rows() {
    const ThumbnailBook& book = *thumbnails_;
    const auto take_thumbnail = [&](VideoItem& row) {
        const QImage wanted = book.thumbnail_state_for(row.id.toStdString());
        // Cache keys are compared, not pixels: copies that share one image have the same key, so
        // an unchanged row costs next to nothing and is left alone.
        if (row.thumbnail.cacheKey() == wanted.cacheKey()) return false;
        row.thumbnail = wanted;
        return true;
    };
    // video_list follows ShownEntries, row for row.
    VideoItemModel& list = *main_window_.video_list();
    // The book is asked by the id in shown_ while the picture goes to the model row at the same
    // index, so both must keep the same order. The loop ends at the shorter of the two.
    for (std::size_t k = 0; k < shown_.size() && k < list.rows().size(); ++k) {
        const QImage wanted = book.thumbnail_state_for(shown_[k].id);
        if (list.rows()[k].thumbnail.cacheKey() == wanted.cacheKey()) continue;
        VideoItem row = list.rows()[k];
        row.thumbnail = wanted;
        list.set_row(static_cast<int>(k), std::move(row));
    }
    change_video_rows(*main_window_.home_resume_list(), take_thumbnail);
    change_video_rows(*main_window_.home_news_list(), take_thumbnail);
    change_video_rows(*main_window_.latest_videos(), take_thumbnail);
    change_video_rows(*main_window_.live_videos(), take_thumbnail);
    change_video_rows(*main_window_.home_discover_list(), take_thumbnail);
    change_video_rows(*main_window_.watch_suggestions(), take_thumbnail);
    show_current_video_thumbnail();
}

// Shows the current video's picture on the watch page. The book's placeholder counts as no
// picture: the image then stays null and the has-thumbnail flag goes false.
void App::show_current_video_thumbnail() {
    QImage shown;
    if (state_.current_video) {
        QImage picture = thumbnails_->thumbnail_state_for(state_.current_video->id);
        if (picture.cacheKey() != thumbnails_->placeholder().cacheKey()) shown = std::move(picture);
    }
    // Two null images both have key 0, so having no picture twice in a row also ends here without
    // setting the properties again.
    if (shown.cacheKey() == main_window_.current_video_thumbnail().cacheKey()) return;
    main_window_.set_current_video_thumbnail(shown);
    main_window_.set_current_video_has_thumbnail(!shown.isNull());
}

// Applies at most 64 results per call, so a burst cannot hold the UI thread; the remainder waits
// for a later tick. Both handlers discard results that a newer request has overtaken.
void App::tick_worker_results() {
    for (int i = 0; i < 64; ++i) {
        auto result = results_->try_receive();
        if (!result) return;
        if (auto* done = std::get_if<SearchDone>(&*result)) {
            apply_search_done(std::move(*done));
        } else {
            apply_stream_resolved(std::move(std::get<StreamResolved>(*result)));
        }
    }
}

void App::apply_search_done(SearchDone done) {
    trace_line_fmt("search.ui.received id={}", done.number);
    // A result counts only while a search runs and carries its number. An answer to an earlier
    // search is dropped without clearing the busy state of the present one.
    if (!search_.running() || search_.number != done.number) return;
    // Read before forget(), because the comparison with the number of entries received further
    // down needs the count of the search that has just ended.
    const std::uint64_t asked = search_.count;
    search_.forget();
    trace_line("search.ui.apply.begin");
    main_window_.set_search_busy(false);
    // The grid, the notice and the status line are touched only on the search page. Elsewhere a
    // successful result is still kept in last_results_, and the other page's rows are not
    // overwritten.
    const bool on_results = main_window_.current_page() == QStringLiteral("Recherche");
    if (!done.result) {
        if (on_results) {
            main_window_.set_notice_text(q(done.result.error().message));
            main_window_.set_status_text(q(done.result.error().message));
        }
    } else {
        std::vector<VideoEntry>& entries = *done.result;
        last_results_.entries = entries;
        // A full answer is taken to mean that more may follow: 20 asked and 20 received gives
        // true, 20 asked and 18 received gives false.
        last_results_.more = entries.size() >= asked;
        if (on_results) {
            main_window_.set_search_has_more(last_results_.more);
            main_window_.set_status_text(q(fmt::format("{} vidéos trouvées", entries.size())));
            // Moved only after the copy into last_results_ and the count in the status text have
            // been taken. shown_ is set before the rows are built from it, which keeps the two in
            // the same order.
            shown_ = std::move(entries);
            set_video_rows(shown_);
        }
    }
    trace_line("search.ui.apply.end");
}

void App::apply_stream_resolved(StreamResolved resolved) {
    const std::uint64_t s = resolved.session;
    // open_video and stop_session both raise the session number, so a stream resolved for a video
    // since replaced or stopped ends here.
    if (s != state_.session) return;
    if (!resolved.result) {
        trace_line_fmt("resolve.rejected session={} before-mpv=true", s);
        show_playback_failure("extraction du flux", resolved.result.error().message);
        return;
    }
    StreamInfo& stream = *resolved.result;
    main_window_.set_is_live(stream.active_live());
    main_window_.set_current_video_views(q(stream.views));
    main_window_.set_current_video_date(q(stream.date));
    main_window_.set_current_video_description(q(stream.description));
    main_window_.set_current_video_followers(q(stream.followers));
    // A stream that came from the cache is not stored again, as that would renew its age: stored
    // at 0 s and reused at 290 s, it would serve until 590 s and not 300 s.
    if (!state_.from_cache && state_.current_video) {
        state_.stream_cache = StreamCacheEntry{stream, state_.current_video->id, state_.requested_quality,
                                               state_.auto_limit, clock_.now(), stream_expiry(stream)};
    }
    state_.selected_height = stream.height;
    trace_line_fmt("perf.cadence.selection session={} quality={} auto-limit={} selector={} cached={} details={}", s,
                   quality_trace_text(state_.requested_quality), state_.auto_limit,
                   format_selector(state_.requested_quality, state_.auto_limit), state_.from_cache,
                   stream.selection.dump());
    update_quality_options(stream.qualities);
    main_window_.set_status_text(QStringLiteral("Initialisation de libmpv et ouverture du flux…"));
    if (playback_) {
        // The stream is moved away here, so everything that reads it, including the copy for the
        // cache, has to come before. Volume, mute and pause are taken as they stand now, not as
        // they were when the video was opened.
        playback_->send(request::Open{std::move(stream), s, state_.start_position,
                                      static_cast<double>(main_window_.volume()), main_window_.muted(),
                                      state_.paused, buffer_seconds_for(main_window_.buffer_choice())});
    }
}

void App::tick_watch_suggestions() {
    auto result = suggestion_results_->try_receive();
    // The job number ties a result to the latest search. A late answer for an earlier video is
    // dropped and leaves the loading sign on for the job still awaited.
    if (!result || result->job != suggestions_.job_number) return;
    main_window_.set_watch_suggestions_loading(false);
    // A failed search ends the loading sign but leaves the list as open_video filled it from the
    // queue.
    if (!suggestions_.video_id || !result->result) return;
    collect_playable_entries(suggestions_.up_next, *suggestions_.video_id, *result->result);
    show_watch_suggestions(suggestions_.up_next);
}

void App::tick_notice() {
    const Instant now = clock_.now();
    const QString notice = main_window_.notice_text();
    // The four seconds run from the tick that first sees a text, so code that sets a notice needs
    // no timer of its own. A different text starts the time anew.
    if (notice != tick_.notice_text) {
        tick_.notice_text = notice;
        tick_.notice_seen_at = now;
    }
    if (!notice.isEmpty() && duration_cast<Seconds>(since(tick_.notice_seen_at, now)).count() >= 4) {
        main_window_.set_notice_text({});
    }
}

void App::tick_graphics_status() {
    if (!gl_) return;
    const std::string& r = gl_->state->status_text();
    if (r.empty()) return;
    const std::string& d = tick_.hardware_decoder;
    // The text has three forms: the status alone while no decoder is known, a software note when
    // the decoder reads "no", and otherwise the decoder's name after the hardware note.
    const std::string text = d.empty()  ? r
                             : d == "no" ? fmt::format("{} · décodage logiciel", r)
                                         : fmt::format("{} · décodage matériel {}", r, d);
    const QString status = q(text);
    if (main_window_.graphics_status() != status) main_window_.set_graphics_status(status);
}

void App::tick_position_save() {
    const Instant now = clock_.now();
    // Whole seconds are compared, so 9.9 s counts as 9 and waits. The time moves on even when
    // request_position_save finds nothing to save.
    if (duration_cast<Seconds>(since(tick_.position_save_time, now)).count() >= 10) {
        request_position_save(false);
        tick_.position_save_time = now;
    }
    if (auto reply = take_saver_reply(saver_)) {
        main_window_.set_status_text(q(fmt::format("Reprise locale non enregistrée : {}", *reply)));
    }
    while (std::optional<Status> written = saver_.take_history_outcome()) apply_history_written(*written);
}

void App::tick_engine_report() {
    if (!engine_updater_) return;
    auto report = engine_updater_->reports().try_receive();
    if (!report) return;
    // Any report, good or bad, ends the busy state. A failure then replaces only the message and
    // leaves the version, last check and button flags as they were.
    main_window_.set_engine_busy(false);
    if (const auto* status = std::get_if<EngineStatus>(&*report)) {
        main_window_.set_engine_summary(q(status->version_text));
        main_window_.set_engine_last_check(q(status->last_check_text));
        main_window_.set_engine_update_available(status->update_available);
        main_window_.set_engine_rollback_available(status->rollback_available);
        main_window_.set_engine_message(q(status->message));
    } else {
        main_window_.set_engine_message(q(std::get<EngineStoreFailed>(*report).message));
    }
}

void App::set_video_rows(const std::vector<VideoEntry>& entries, RowsRead read) {
    // The entries are registered with the book before the rows are built, because
    // thumbnail_lookup() takes the pictures from that same book.
    thumbnails_->set_list_thumbnails(ThumbnailListKind::VideoGrid, std::span<const VideoEntry>(entries));
    std::vector<VideoItem> rows = video_items_from_entries(entries, thumbnail_lookup(), &*db_);
    // SameListAgain is for a list read anew, as toggle_favourite does with the favourites; it
    // updates the model's rows where the other case refills them.
    if (read == RowsRead::SameListAgain) {
        main_window_.video_list()->update_rows(std::move(rows));
    } else {
        main_window_.video_list()->refill_rows(std::move(rows));
    }
}

ThumbnailLookup App::thumbnail_lookup() const {
    // The returned function holds a bare pointer to the book, so it must not outlive it. Callers
    // here use it at once to build rows and do not keep it.
    const ThumbnailBook* book = thumbnails_.get();
    return [book](const std::string& id) { return book->thumbnail_state_for(id); };
}

}  // namespace brisquelle
