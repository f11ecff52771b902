#pragma once
// The library writes that the window asks for, as records that the library writer ("playback-progress") carries
// out in the order they were asked, and the writer's patience with another connection's write lock. The UI thread
// never writes the library itself: it queues a record and takes its outcome at a later tick.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

#include "base/video_entry.h"
#include "library/database.h"
#include "library/settings.h"
#include "library/subscriptions.h"

namespace brisquelle {

struct SettingWrite {
    StoredSetting setting;
    unsigned value = 0;
};
struct FavoriteWrite {
    VideoEntry entry;
    bool favorite = false;
};
struct FollowWrite {
    SubscriptionRow channel;
    std::optional<std::string> video_id;  // the video it was followed from
};
struct UnfollowWrite {
    std::string channel_id;
};
// The name and logo read again for a followed channel.
struct ChannelDetailsWrite {
    SubscriptionRow channel;
};
struct MarkFeedSeenWrite {};
// The history rows and positions, then the videos nothing refers to any more, then the file's free space.
struct ClearHistoryWrite {};

using LibraryWrite = std::variant<SettingWrite, FavoriteWrite, FollowWrite, UnfollowWrite, ChannelDetailsWrite,
                                  MarkFeedSeenWrite, ClearHistoryWrite>;

// A write as queued: its serial number tells its outcome from those of earlier writes of the same thing.
struct QueuedWrite {
    std::uint64_t serial = 0;
    LibraryWrite write;
};

struct WriteDone {
    std::uint64_t serial = 0;
    LibraryWrite write;
    Status status;  // why the write, or its last step, was not stored
    // ChannelDetailsWrite: a row was changed. ClearHistoryWrite: the history is cleared (`status` then tells of
    // the steps after it).
    bool changed = false;
};

// How long the library writer waits for another connection's write lock: for as long as it is held, trying again
// after pauses that double from 1 ms up to 1 s, until the writer is asked to stop; from then on at most
// kCloseLockWait in all, for everything still queued. Writer thread only.
class LockPatience {
public:
    static constexpr std::chrono::milliseconds kLongestPause{1000};
    static constexpr std::chrono::milliseconds kCloseLockWait{3000};

    explicit LockPatience(std::stop_token stop) : stop_(std::move(stop)) {}
    LockPatience(const LockPatience&) = delete;
    LockPatience& operator=(const LockPatience&) = delete;

    // Becomes the connection's wait for locks in place of its busy time-out; the connection must not outlive it.
    void watch(const LibraryConnection& db);
    // Pauses before the next try of a write that met a lock `tries` times; false, at once, when the writer gives up
    // instead.
    bool pause(int tries);
    // Runs `write` again while another connection's lock refuses it and the writer does not give up; its last
    // outcome.
    template <class Write>
    auto retry(Write write) -> decltype(write()) {
        for (int tries = 0;; ++tries) {
            auto outcome = write();
            if (outcome || !is_lock_refusal(outcome.error()) || !pause(tries)) return outcome;
        }
    }

private:
    std::stop_token stop_;
    std::optional<std::chrono::steady_clock::time_point> give_up_at_;  // set once stop is requested
    std::mutex mutex_;
    std::condition_variable_any woken_;
};

// Carries out one write on the writer's connection, each of its steps tried again while a lock refuses it.
WriteDone carry_out(const LibraryConnection& db, QueuedWrite queued, LockPatience& patience);

// What a write is, for the trace ("setting", "favorite", …).
const char* write_kind(const LibraryWrite& write);

}  // namespace brisquelle
