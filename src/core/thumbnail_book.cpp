/*
 * Moves each video id between three conditions: no state, Requested while a worker has it, and
 * Decoded with its picture. The registered lists say which ids are wanted, and thumbnail_step, run
 * once per tick, works out the band of rows around the viewport, takes in one worker result, sends
 * new requests and drops old pictures. Failures are kept apart from the states, so a failed id has
 * no state and is held back by its delay alone. The workers are reached through the queues in
 * channels_ and the cancel flags shared with slots_.
 */
#include "core/thumbnail_book.h"

#include <algorithm>
#include <cstdlib>

#include "base/ids.h"
#include "base/trace.h"

namespace brisquelle {
namespace {

// The picture over the decoded bytes themselves, which it owns from now on: no copy on the UI thread.
QImage image_from(DecodedImage decoded) {
    // Computed in std::size_t from the first factor on; 480 × 360 gives 691200 bytes. A buffer of
    // another size gives a null image, since QImage would otherwise read past its end.
    const std::size_t size = std::size_t(decoded.width) * decoded.height * 4;
    if (size == 0 || decoded.rgba.size() != size) return QImage();
    // On the heap because the QImage uses these bytes in place: they must outlive this call, and
    // the cleanup function deletes them when the last QImage sharing them goes.
    auto* bytes = new std::vector<std::uint8_t>(std::move(decoded.rgba));
    return QImage(bytes->data(), static_cast<int>(decoded.width), static_cast<int>(decoded.height),
                  static_cast<qsizetype>(decoded.width) * 4, QImage::Format_RGBA8888,
                  [](void* owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); }, bytes);
}

// Rounds down to whole units and turns a negative span into 0. waiting_after_failure relies on
// that: it casts to unsigned, where a negative value would become huge and end the wait at once.
template <class Rep, class Period>
std::int64_t whole(std::chrono::duration<Rep, Period> elapsed, auto unit) {
    const auto count = std::chrono::duration_cast<decltype(unit)>(elapsed).count();
    return count < 0 ? 0 : count;
}

}  // namespace

QImage make_thumbnail_placeholder() {
    QImage image(160, 90, QImage::Format_RGBA8888);
    for (int y = 0; y < 90; ++y) {
        auto* row = image.scanLine(y);
        for (int x = 0; x < 160; ++x) {
            // A triangle that widens to the right around row 45: x = 68 gives a half-height of 1,
            // so that row alone, and x = 92 gives 13, rows 33 to 57.
            const bool mark = x >= 67 && x <= 92 && std::abs(y - 45) < (x - 66) / 2;
            const std::uint8_t pixel[4] = {static_cast<std::uint8_t>(mark ? 0x00 : 0x10),
                                           static_cast<std::uint8_t>(mark ? 0xBC : 0x18),
                                           static_cast<std::uint8_t>(mark ? 0xD4 : 0x20), 0xFF};
            std::copy(pixel, pixel + 4, row + x * 4);
        }
    }
    return image;
}

// The first failure passes 0 and waits 3 s, the second passes 1 and waits 10 s; from 5 on the
// delay stays at 300 s.
std::uint64_t thumbnail_retry_delay_seconds(std::uint64_t attempts) {
    static constexpr std::array<std::uint64_t, 6> kDelays{3, 10, 30, 60, 120, 300};
    return kDelays[std::min<std::uint64_t>(attempts, kDelays.size() - 1)];
}

ThumbnailBook::ThumbnailBook(ThumbnailChannels channels, std::array<ThreadHandle, kThumbnailWorkerCount> threads,
                             const Clock& clock)
    : channels_(std::move(channels)), threads_(std::move(threads)), clock_(clock),
      placeholder_(make_thumbnail_placeholder()) {}

// Flags and queues come before the joins, because a join blocks until that worker's body has
// ended.
ThumbnailBook::~ThumbnailBook() {
    for (auto& slot : slots_) {
        if (slot.cancel) slot.cancel->store(true);
    }
    for (auto& queue : channels_.requests) {
        if (queue) queue->close();
    }
    // Closed before the joins, so a worker finishing its job never waits on answers nobody will read.
    if (channels_.results) channels_.results->close();
    for (auto& thread : threads_) {
        if (thread.joinable()) thread.join();  // a body that ended by an exception is joined all the same
    }
}

void ThumbnailBook::set_list_thumbnails(ThumbnailListKind kind, std::span<const VideoEntry> rows) {
    std::vector<ThumbnailPair> pairs;
    pairs.reserve(rows.size());
    for (const auto& row : rows) pairs.push_back({row.id, row.thumbnail});
    set_list_thumbnails(kind, std::move(pairs));
}

void ThumbnailBook::set_list_thumbnails(ThumbnailListKind kind, std::vector<ThumbnailPair> pairs) {
    const auto old = lists_.find(kind);
    if (old != lists_.end() && old->second == pairs) return;
    // active_pairs_ is a copy of the list on screen, so it is renewed here, before pairs is moved
    // away. The flag makes follow_band rebuild its ids even when the row numbers are the same.
    if (kind == active_kind_) {
        active_pairs_ = pairs;
        active_pairs_changed_ = true;
    }
    lists_[kind] = std::move(pairs);
    // Rebuilt from all the lists rather than edited, because an id that leaves this list may still
    // be in another.
    listed_ids_.clear();
    for (const auto& [_, list] : lists_) {
        for (const auto& pair : list) listed_ids_.insert(pair.video_id);
    }
    prune_thumbnail_book();
}

// Cancelling does not free the slot: the worker counts as busy until its result reaches
// apply_one_result. Requested states are kept for the same reason, so an id that is still out is
// not asked for twice. Listed ids are kept too, even above the limit.
void ThumbnailBook::prune_thumbnail_book() {
    for (auto& slot : slots_) {
        if (slot.cancel && !listed(slot.video_id)) slot.cancel->store(true);
    }
    if (states_.size() > kThumbnailHeldLimit) {
        std::erase_if(states_, [&](const auto& item) {
            return !std::holds_alternative<Requested>(item.second) && !listed(item.first);
        });
    }
    // A failure is remembered until its delay has passed, so that a list shown again waits it too.
    if (failures_.size() > kThumbnailHeldLimit) {
        std::erase_if(failures_,
                      [&](const auto& item) { return !listed(item.first) && !waiting_after_failure(item.first); });
    }
}

QImage ThumbnailBook::thumbnail_state_for(std::string_view video_id) const {
    const auto state = states_.find(std::string(video_id));
    if (state != states_.end()) {
        if (const auto* decoded = std::get_if<Decoded>(&state->second)) return decoded->image;
    }
    return placeholder_;
}

ThumbnailBook::Held ThumbnailBook::held_pictures() const {
    Held held;
    for (const auto& [_, state] : states_) {
        if (const auto* decoded = std::get_if<Decoded>(&state)) {
            ++held.pictures;
            held.bytes += decoded->image.sizeInBytes();
        }
    }
    return held;
}

bool ThumbnailBook::thumbnail_step(const ThumbnailScreen& screen, const std::function<void()>& refresh_rows,
                                   bool search_trace) {
    if (search_trace) trace_line("search.ui.thumbnails.begin");
    trace_line("ui.thumbnails.begin");
    // The order matters: the band indexes active_pairs_, so the list is settled first; a result
    // needs the new band to get its use; and dispatch comes after the result so that the worker
    // just freed gets work in the same round.
    follow_active_list(screen);
    const bool moved = follow_band(screen);
    if (trace_may_write()) trace_rows_in_view_without_picture();
    const bool applied = apply_one_result();
    dispatch();
    // The pictures outside the band can only grow when one arrives or the band moves, so other
    // rounds skip the check.
    const bool dropped = (applied || moved) && drop_pictures_beyond_budget();
    if (applied || dropped) {
        if (refresh_rows) refresh_rows();
        if (applied) trace_line("perf.thumbnail.model-applied");
        if (trace_may_write()) {
            const Held held = held_pictures();
            trace_line_fmt("thumbnail.held pictures={} bytes={} band-rows={}", held.pictures, held.bytes,
                           band_.end - band_.first);
        }
    }
    trace_line("ui.thumbnails.end");
    return applied;
}

bool ThumbnailBook::apply_one_result() {
    auto result = channels_.results ? channels_.results->try_receive() : std::nullopt;
    if (!result) return false;
    // Freed before the result is judged, so a cancelled or failed job also makes its worker idle
    // again.
    if (result->worker < slots_.size()) slots_[result->worker] = Slot{};
    const bool cancelled = result->cancel != nullptr && result->cancel->load();
    // Erasing the state lets the id be requested again if a list shows it later. No failure is
    // recorded, so it need not wait.
    if (cancelled || !listed(result->video_id)) {
        states_.erase(result->video_id);
        return false;
    }
    const Instant now = clock_.now();
    if (!result->outcome) {
        trace_line_fmt("thumbnail.failed {}", result->outcome.error().message);
        const auto [failure, first] = failures_.try_emplace(result->video_id, Failure{0, now});
        // A repeated failure raises the count and restarts the delay from now; a success erases
        // the entry, so the count starts again at 0.
        if (!first) failure->second = Failure{failure->second.attempts + 1, now};
        states_.erase(result->video_id);
    } else {
        failures_.erase(result->video_id);
        // A picture that arrives for a row the band has left goes first.
        const auto in_band = band_ids_.find(result->video_id);
        states_[result->video_id] =
            Decoded{image_from(std::move(result->outcome).value()), in_band == band_ids_.end() ? 0 : in_band->second};
    }
    trace_line_fmt("thumbnail.ui.ready queue-to-ui-ms={}", whole(now - result->created, std::chrono::milliseconds{}));
    return true;
}

// The suggestions come first while the player is visible and the settings are closed; otherwise
// the page decides, and a page not named here uses the grid's list.
void ThumbnailBook::follow_active_list(const ThumbnailScreen& screen) {
    ThumbnailListKind kind = ThumbnailListKind::VideoGrid;
    if (screen.player_visible && !screen.settings_open) {
        kind = ThumbnailListKind::WatchSuggestions;
    } else if (screen.current_page == "Accueil" || screen.current_page == "Abonnements") {
        kind = ThumbnailListKind::HomeLists;
    }
    if (kind == active_kind_) return;
    active_kind_ = kind;
    const auto list = lists_.find(kind);
    active_pairs_ = list == lists_.end() ? std::vector<ThumbnailPair>{} : list->second;
    active_pairs_changed_ = true;
}

bool ThumbnailBook::follow_band(const ThumbnailScreen& screen) {
    // Capped so that end + margin below cannot overflow an int.
    const int n = static_cast<int>(std::min<std::size_t>(active_pairs_.size(), INT32_MAX / 4));
    Band band;
    const int start = std::max(screen.visible_rows_start, 0);
    const int end = std::min(n, std::max(screen.visible_rows_end, 0));
    if (start < end) {
        // A band as wide as the rows in view: a grid's cards made above and below the viewport fall in it.
        const int margin = std::max(kThumbnailBandRows, end - start);
        band = Band{std::max(start - margin, 0), start, end, std::min(n, end + margin)};
    }
    if (band == band_ && !active_pairs_changed_ && screen.kept_id == kept_id_) return false;
    band_ = band;
    kept_id_ = screen.kept_id;
    active_pairs_changed_ = false;
    // The rows in view and the player's video are the first shown again once the band has left them.
    band_use_ = ++uses_;
    in_view_use_ = ++uses_;
    band_ids_.clear();
    for (int row = band_.first; row < band_.end; ++row)
        band_ids_.emplace(active_pairs_[static_cast<std::size_t>(row)].video_id, band_use_);
    for (int row = band_.start; row < band_.stop; ++row)
        band_ids_[active_pairs_[static_cast<std::size_t>(row)].video_id] = in_view_use_;
    if (!kept_id_.empty()) band_ids_[kept_id_] = in_view_use_;
    for (const auto& [id, use] : band_ids_) {
        const auto state = states_.find(id);
        if (state == states_.end()) continue;
        if (auto* decoded = std::get_if<Decoded>(&state->second)) decoded->used = use;
    }
    return true;
}

bool ThumbnailBook::waiting_after_failure(const std::string& video_id) const {
    const auto failure = failures_.find(video_id);
    if (failure == failures_.end()) return false;
    const auto waited = static_cast<std::uint64_t>(whole(clock_.now() - failure->second.at, std::chrono::seconds{}));
    return waited < thumbnail_retry_delay_seconds(failure->second.attempts);
}

// Either state blocks a request: Requested is already out and Decoded has its picture.
bool ThumbnailBook::should_request(const ThumbnailPair& pair) const {
    return is_video_id(pair.video_id) && states_.count(pair.video_id) == 0 && !waiting_after_failure(pair.video_id);
}

// For the band [8, 42) with rows 20 to 29 in view, the order is 20 to 29, 30 to 41, then 8 to 19.
// It is worked out afresh each round, so rows left without a worker are considered again next
// time.
void ThumbnailBook::dispatch() {
    if (band_.start >= band_.stop) return;
    std::vector<int> order;
    for (int row = band_.start; row < band_.stop; ++row) order.push_back(row);
    for (int row = band_.stop; row < band_.end; ++row) order.push_back(row);
    for (int row = band_.first; row < band_.start; ++row) order.push_back(row);

    for (const int row : order) {
        const ThumbnailPair& pair = active_pairs_[static_cast<std::size_t>(row)];
        if (!should_request(pair)) continue;
        const auto idle = std::find_if(slots_.begin(), slots_.end(), [](const Slot& slot) { return !slot.cancel; });
        if (idle == slots_.end()) return;
        const auto worker = static_cast<std::size_t>(idle - slots_.begin());
        ThumbnailRequest request{pair.video_id, pair.thumbnail_url, clock_.now(), std::make_shared<CancelFlag>(false)};
        const SharedCancel cancel = request.cancel;
        auto& queue = channels_.requests[worker];
        // Slot and state are written only once the queue has taken the request. After a refusal
        // the row keeps no state and can be asked for again.
        if (!queue || queue->try_send(request) != SendOutcome::Sent) continue;
        *idle = Slot{pair.video_id, cancel};
        states_[pair.video_id] = Requested{};
    }
}

// Pictures in the band are not counted or dropped here. The others are kept from the most recently
// used on, until one does not fit.
bool ThumbnailBook::drop_pictures_beyond_budget() {
    struct Other {
        std::uint64_t used;
        qsizetype bytes;
        const std::string* id;
    };
    std::vector<Other> others;
    for (const auto& [id, state] : states_) {
        const auto* decoded = std::get_if<Decoded>(&state);
        if (decoded != nullptr && band_ids_.count(id) == 0)
            others.push_back({decoded->used, decoded->image.sizeInBytes(), &id});
    }
    std::sort(others.begin(), others.end(), [](const Other& a, const Other& b) { return a.used > b.used; });
    qsizetype kept = 0;
    std::vector<std::string> dropped;
    for (const Other& other : others) {
        // After the first drop everything older goes too, even a picture small enough to fit, so
        // no older one outlives a newer one. At 691200 bytes each, 24 fit in the 16 MiB and the
        // 25th is dropped.
        if (dropped.empty() && kept + other.bytes <= kThumbnailOthersBudget) {
            kept += other.bytes;
        } else {
            dropped.push_back(*other.id);
        }
    }
    // dropped holds copies of the ids, because the pointers in others lead to the very keys that
    // are erased here.
    for (const std::string& id : dropped) states_.erase(id);
    return !dropped.empty();
}

// Counts the rows in view that still wait for a picture; ids that are not valid are left out, as
// should_request turns them down.
void ThumbnailBook::trace_rows_in_view_without_picture() const {
    int rows = 0;
    for (int row = band_.start; row < band_.stop; ++row) {
        const std::string& id = active_pairs_[static_cast<std::size_t>(row)].video_id;
        const auto state = states_.find(id);
        const bool decoded = state != states_.end() && std::holds_alternative<Decoded>(state->second);
        // A failed id shows the placeholder for as long as it waits.
        if (!decoded && is_video_id(id) && !waiting_after_failure(id)) ++rows;
    }
    if (rows > 0) trace_line_fmt("thumbnail.in-view-without-picture rows={}", rows);
}

}  // namespace brisquelle
