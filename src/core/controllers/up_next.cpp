/*
 * Builds the list beside the playing video in two stages: the queued rows are shown at once, then
 * a background search adds to them. The search sends its answer through a channel that the tick
 * empties on the UI thread, so the job touches no list itself. Each opening raises the job number
 * and cancels the earlier search, and the tick drops an answer that carries an older number.
 */
#include "core/controllers/up_next.h"

#include <QString>

#include <span>

#include "core/controllers/run_context.h"
#include "core/rows/entries.h"

namespace brisquelle {
namespace {

// The first `count` characters (code points) of a UTF-8 text, after trimming white space at both ends.
std::string suggestions_query(const VideoEntry& entry) {
    QString query = QString::fromStdString(entry.channel + " " + entry.title).trimmed();
    std::u32string chars = query.toStdU32String();
    // The cut is made on UTF-32, where one element is one code point, so an accented letter at
    // position 120 is kept or dropped whole; cutting the UTF-8 bytes could split it.
    if (chars.size() > kSuggestionsQueryCharacters) chars.resize(kSuggestionsQueryCharacters);
    return QString::fromStdU32String(chars).toStdString();
}

}  // namespace

UpNext::UpNext(const RunContext& run, SuggestionsJob job) : run_(run) { state_.job = std::move(job); }

void UpNext::video_opening(const VideoEntry& entry) {
    if (state_.video_id && *state_.video_id == entry.id) return;
    // The exchange leaves the queue empty, so these rows lead one list only. Opening the same
    // video again returns before this and keeps them waiting.
    std::vector<VideoEntry> queue = std::exchange(queue_, {});
    state_.cancel->store(true);
    // The earlier search still holds the old flag, now set; the new search needs its own, or it
    // would start cancelled.
    state_.cancel = std::make_shared<CancelFlag>(false);
    const std::uint64_t job = ++state_.job_number;
    state_.video_id = entry.id;
    state_.up_next.clear();
    collect_playable_entries(state_.up_next, entry.id, queue);
    show(state_.up_next);
    run_.window.set_watch_suggestions_loading(true);
    const std::string query = suggestions_query(entry);
    auto started = run_.background.start(
        "watch-suggestions", state_.cancel,
        [results = results_, search = state_.job, query, cancel = state_.cancel, job] {
            results->try_send(WatchSuggestionsResult{job, search(query, kSuggestionsCount, cancel.get())});
        });
    // No answer will come to end the loading state, so it ends here; the queued rows stay shown.
    if (!started) run_.window.set_watch_suggestions_loading(false);
}

std::optional<VideoEntry> UpNext::take(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= state_.up_next.size()) return std::nullopt;
    const auto at = state_.up_next.begin() + index;
    VideoEntry entry = *at;
    // The rows after the chosen one are moved out before they are erased. With five rows and index
    // 1, rows 2 to 4 go to the queue and rows 0 and 1 remain.
    queue_.assign(std::make_move_iterator(at + 1), std::make_move_iterator(state_.up_next.end()));
    state_.up_next.erase(at + 1, state_.up_next.end());
    return entry;
}

void UpNext::tick() {
    auto result = results_->try_receive();
    if (!result || result->job != state_.job_number) return;
    run_.window.set_watch_suggestions_loading(false);
    // A failed search leaves the rows already shown as they are.
    if (!state_.video_id || !result->result) return;
    collect_playable_entries(state_.up_next, *state_.video_id, *result->result);
    show(state_.up_next);
}

void UpNext::forget() {
    queue_.clear();
    state_ = SuggestionsState{};
}

void UpNext::show(const std::vector<VideoEntry>& entries) {
    run_.thumbnails.set_list_thumbnails(ThumbnailListKind::WatchSuggestions, std::span<const VideoEntry>(entries));
    run_.window.set_watch_suggestions_available(!entries.empty());
    run_.window.watch_suggestions()->replace_rows(
        video_items_from_entries(entries, run_.thumbnail_lookup(), &run_.library));
}

}  // namespace brisquelle
