/*
 * Works out when a stream's addresses run out and keeps track of the run's short-lived threads.
 * The expiry path reads Unix seconds from an address, takes the earlier of video and audio, and
 * converts the result to file time, with an empty optional for anything unknown. The thread part
 * pairs each thread with a cancel flag and a done flag; ended threads are collected at the next
 * start and the rest at the end.
 */
#include "core/app_state.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace brisquelle {

std::optional<std::int64_t> unix_seconds_to_file_time(std::int64_t seconds) {
    std::int64_t scaled = 0;
    std::int64_t sum = 0;
    // Product and sum are checked separately, as either can leave the range: about 922 billion
    // seconds is the limit for the product alone.
    if (__builtin_mul_overflow(seconds, kFileTimePerSecond, &scaled)) return std::nullopt;
    if (__builtin_add_overflow(scaled, kFileTimeUnixEpoch, &sum)) return std::nullopt;
    return sum;
}

std::optional<std::int64_t> address_expire_seconds(const std::string& address) {
    const std::size_t question = address.find('?');
    if (question == std::string::npos) return std::nullopt;
    std::string_view query(address);
    query.remove_prefix(question + 1);
    // The fragment is cut off, so an "expire" behind the '#' is not taken for a parameter.
    if (const std::size_t hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // Advanced before the `continue` below, which would otherwise loop on the same pair.
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos || pair.substr(0, equals) != "expire") continue;
        const std::string_view value = pair.substr(equals + 1);
        std::int64_t seconds = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        // The whole value must be a number: "12ab" stops early and an empty value has no digits.
        // The first "expire" decides, even if a later one would parse.
        if (ec != std::errc{} || end != value.data() + value.size() || value.empty()) return std::nullopt;
        return seconds;
    }
    return std::nullopt;
}

std::optional<std::int64_t> stream_expiry(const StreamInfo& stream) {
    const auto video = address_expire_seconds(stream.video_url);
    if (!video) return std::nullopt;
    std::int64_t seconds = *video;
    if (stream.audio_url) {
        const auto audio = address_expire_seconds(*stream.audio_url);
        if (!audio) return std::nullopt;
        // With video at 1000 and audio at 900 the stream counts as expired from 900 on.
        seconds = std::min(seconds, *audio);
    }
    return unix_seconds_to_file_time(seconds);
}

Status BackgroundThreads::start(std::string name, SharedCancel cancel, std::function<void()> body) {
    release_ended();
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The done flag is shared, so the thread can still set it after its record has moved within
    // the vector.
    auto thread = spawn_(std::move(name), [body = std::move(body), done](std::stop_token) {
        body();
        done->store(true);
    });
    if (!thread) return std::move(thread).error();
    threads_.push_back(Tracked{std::move(*thread), std::move(cancel), std::move(done)});
    return {};
}

void BackgroundThreads::release_ended() {
    std::erase_if(threads_, [](Tracked& t) {
        if (!t.done->load()) return false;
        t.thread.join();
        return true;
    });
}

void BackgroundThreads::cancel_and_join() {
    for (Tracked& t : threads_) {
        if (t.cancel) t.cancel->store(true);
    }
    for (Tracked& t : threads_) t.thread.join();
    threads_.clear();
}

std::size_t BackgroundThreads::running() const {
    return static_cast<std::size_t>(std::count_if(threads_.begin(), threads_.end(),
                                                  [](const Tracked& t) { return !t.done->load(); }));
}

}  // namespace brisquelle
