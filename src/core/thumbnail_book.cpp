#include "core/thumbnail_book.h"

#include <algorithm>
#include <cstdlib>

#include "base/ids.h"
#include "base/trace.h"

namespace brisquelle {
namespace {

QImage image_from(const DecodedImage& decoded) {
    const QImage view(decoded.rgba.data(), static_cast<int>(decoded.width), static_cast<int>(decoded.height),
                      static_cast<qsizetype>(decoded.width) * 4, QImage::Format_RGBA8888);
    return view.copy();  // the bytes are copied; the result owns its pixels
}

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
            const bool mark = x >= 67 && x <= 92 && std::abs(y - 45) < (x - 66) / 2;
            const std::uint8_t pixel[4] = {static_cast<std::uint8_t>(mark ? 0x00 : 0x10),
                                           static_cast<std::uint8_t>(mark ? 0xBC : 0x18),
                                           static_cast<std::uint8_t>(mark ? 0xD4 : 0x20), 0xFF};
            std::copy(pixel, pixel + 4, row + x * 4);
        }
    }
    return image;
}

std::uint64_t thumbnail_retry_delay_seconds(std::uint64_t attempts) {
    static constexpr std::array<std::uint64_t, 6> kDelays{3, 10, 30, 60, 120, 300};
    return kDelays[std::min<std::uint64_t>(attempts, kDelays.size() - 1)];
}

ThumbnailBook::ThumbnailBook(ThumbnailChannels channels, std::array<ThreadHandle, kThumbnailWorkerCount> threads,
                             const Clock& clock)
    : channels_(std::move(channels)), threads_(std::move(threads)), clock_(clock),
      placeholder_(make_thumbnail_placeholder()) {}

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
    if (old != lists_.end()) {
        if (old->second == pairs) return;
        // A failed id whose address changed is asked again at once with the new address.
        std::unordered_map<std::string_view, std::string_view> old_urls;
        for (const auto& pair : old->second) old_urls.emplace(pair.video_id, pair.thumbnail_url);
        for (const auto& pair : pairs) {
            const auto was = old_urls.find(pair.video_id);
            if (was == old_urls.end() || was->second == pair.thumbnail_url) continue;
            const auto state = states_.find(pair.video_id);
            if (state != states_.end() && std::holds_alternative<Failed>(state->second)) states_.erase(state);
        }
    }
    if (kind == active_kind_) active_pairs_ = pairs;
    lists_[kind] = std::move(pairs);
    listed_ids_.clear();
    for (const auto& [_, list] : lists_) {
        for (const auto& pair : list) listed_ids_.insert(pair.video_id);
    }
    prune_thumbnail_book();
}

void ThumbnailBook::prune_thumbnail_book() {
    for (auto& slot : slots_) {
        if (slot.cancel && !listed(slot.video_id)) slot.cancel->store(true);
    }
    if (states_.size() <= kThumbnailHeldLimit) return;
    std::erase_if(states_, [&](const auto& item) {
        return !std::holds_alternative<Requested>(item.second) && !listed(item.first);
    });
    std::erase_if(decoded_order_, [&](const std::string& id) {
        const auto state = states_.find(id);
        return state == states_.end() || !std::holds_alternative<Decoded>(state->second);
    });
}

QImage ThumbnailBook::thumbnail_state_for(std::string_view video_id) const {
    const auto state = states_.find(std::string(video_id));
    if (state != states_.end()) {
        if (const auto* decoded = std::get_if<Decoded>(&state->second)) return decoded->image;
    }
    return placeholder_;
}

bool ThumbnailBook::thumbnail_step(const ThumbnailScreen& screen, const std::function<void()>& refresh_rows,
                                   bool search_trace) {
    if (search_trace) trace_line("search.ui.thumbnails.begin");
    trace_line("ui.thumbnails.begin");
    const bool applied = apply_one_result();
    follow_active_list(screen);
    dispatch(screen);
    if (applied) {
        if (refresh_rows) refresh_rows();
        trace_line("perf.thumbnail.model-applied");
    }
    trace_line("ui.thumbnails.end");
    return applied;
}

bool ThumbnailBook::apply_one_result() {
    auto result = channels_.results ? channels_.results->try_receive() : std::nullopt;
    if (!result) return false;
    if (result->worker < slots_.size()) slots_[result->worker] = Slot{};
    const bool cancelled = result->cancel != nullptr && result->cancel->load();
    if (cancelled || !listed(result->video_id)) {
        states_.erase(result->video_id);
        return false;
    }
    const Instant now = clock_.now();
    State state;
    if (!result->outcome) {
        trace_line_fmt("thumbnail.failed {}", result->outcome.error().message);
        const std::uint64_t count = ++failure_counts_[result->video_id];
        state = Failed{count - 1, now};
    } else {
        failure_counts_.erase(result->video_id);
        std::erase(decoded_order_, result->video_id);
        decoded_order_.push_back(result->video_id);
        state = Decoded{image_from(result->outcome.value())};
    }
    trace_line_fmt("thumbnail.ui.ready queue-to-ui-ms={}", whole(now - result->created, std::chrono::milliseconds{}));
    states_[result->video_id] = std::move(state);
    evict_unlisted_pictures();
    return true;
}

void ThumbnailBook::evict_unlisted_pictures() {
    while (decoded_order_.size() > kThumbnailHeldLimit) {
        const auto unlisted = std::find_if(decoded_order_.begin(), decoded_order_.end(),
                                           [&](const std::string& id) { return !listed(id); });
        if (unlisted == decoded_order_.end()) return;
        states_.erase(*unlisted);
        decoded_order_.erase(unlisted);
    }
}

void ThumbnailBook::follow_active_list(const ThumbnailScreen& screen) {
    ThumbnailListKind kind = ThumbnailListKind::VideoGrid;
    if (screen.player_visible && !screen.settings_open) {
        kind = ThumbnailListKind::WatchSuggestions;
    } else if (screen.current_page == Page::Home || screen.current_page == Page::Subscriptions) {
        kind = ThumbnailListKind::HomeLists;
    }
    if (kind == active_kind_) return;
    active_kind_ = kind;
    const auto list = lists_.find(kind);
    active_pairs_ = list == lists_.end() ? std::vector<ThumbnailPair>{} : list->second;
}

bool ThumbnailBook::should_request(const ThumbnailPair& pair) const {
    if (!is_video_id(pair.video_id)) return false;
    const auto state = states_.find(pair.video_id);
    if (state == states_.end()) return true;
    const auto* failed = std::get_if<Failed>(&state->second);
    if (failed == nullptr) return false;
    const auto waited = static_cast<std::uint64_t>(whole(clock_.now() - failed->at, std::chrono::seconds{}));
    return waited >= thumbnail_retry_delay_seconds(failed->attempts);
}

void ThumbnailBook::dispatch(const ThumbnailScreen& screen) {
    const int n = static_cast<int>(std::min<std::size_t>(active_pairs_.size(), INT32_MAX));
    const int start = std::max(screen.visible_rows_start, 0);
    const int end = std::min(n, std::max(screen.visible_rows_end, 0));
    if (start >= end) return;
    const int a = std::min(n, start);
    const int b = std::max(a, end);
    std::vector<int> order;
    for (int row = a; row < b; ++row) order.push_back(row);
    for (int row = b; row < std::min(n, b + kThumbnailRowsAfterScreen); ++row) order.push_back(row);
    for (int row = std::max(a - kThumbnailRowsBeforeScreen, 0); row < a; ++row) order.push_back(row);

    for (const int row : order) {
        const ThumbnailPair& pair = active_pairs_[static_cast<std::size_t>(row)];
        if (!should_request(pair)) continue;
        const auto idle = std::find_if(slots_.begin(), slots_.end(), [](const Slot& slot) { return !slot.cancel; });
        if (idle == slots_.end()) return;
        const auto worker = static_cast<std::size_t>(idle - slots_.begin());
        ThumbnailRequest request{pair.video_id, pair.thumbnail_url, clock_.now(), std::make_shared<CancelFlag>(false)};
        const SharedCancel cancel = request.cancel;
        auto& queue = channels_.requests[worker];
        if (!queue || queue->try_send(request) != SendOutcome::Sent) continue;
        *idle = Slot{pair.video_id, cancel};
        states_[pair.video_id] = Requested{};
    }
}

}  // namespace brisquelle
