/*
 * Carries out queued library writes on the writer's connection and decides how long each one waits
 * for a lock held elsewhere. A queued record goes into carry_out, which picks the matching library
 * call by the record's type and runs it through LockPatience::retry. Both SQLite's busy handler
 * and retry end up in pause, so they share one stop token and one closing deadline. The record
 * comes back in WriteDone with its serial and outcome.
 */
#include "library/writes.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "library/history.h"
#include "library/queries.h"

namespace brisquelle {
namespace {

// SQLite tries the lock again on a nonzero result; on 0 it gives up and the call fails as busy.
int wait_for_lock(void* patience, int tries) { return static_cast<LockPatience*>(patience)->pause(tries) ? 1 : 0; }

// Joins one lambda per record type into a single visitor. None of the visitors here has a
// catch-all, so a new LibraryWrite alternative does not compile until it is handled.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

void LockPatience::watch(const LibraryConnection& db) { sqlite3_busy_handler(db.get(), wait_for_lock, this); }

bool LockPatience::pause(int tries) {
    using std::chrono::milliseconds;
    // tries 3 gives 8 ms; tries 10 gives 1024 ms, cut to 1000. The clamp also keeps the shift in
    // range however long the lock is held.
    const milliseconds length = std::min(kLongestPause, milliseconds(std::int64_t{1} << std::clamp(tries, 0, 10)));
    if (!stop_.stop_requested()) {
        // A stop request ends the pause at once.
        std::unique_lock lock(mutex_);
        woken_.wait_for(lock, stop_, length, [] { return false; });
        if (!stop_.stop_requested()) return true;
    }
    // Reached once stop is requested, even in mid-pause. The first such pause fixes the deadline
    // and later writes inherit it, so a long queue cannot multiply the wait.
    const auto now = std::chrono::steady_clock::now();
    if (!give_up_at_) give_up_at_ = now + kCloseLockWait;
    if (now >= *give_up_at_) return false;
    // A stopped token would end the wait above immediately, hence a plain sleep, cut to what
    // remains: with 200 ms left, a 1000 ms pause lasts 200.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(length, *give_up_at_ - now));
    return true;
}

WriteDone carry_out(const LibraryConnection& db, QueuedWrite queued, LockPatience& patience) {
    WriteDone done{queued.serial, std::move(queued.write), {}, false};
    const auto retry = [&patience](auto write) { return patience.retry(std::move(write)); };
    std::visit(Overloaded{
                   [&](const SettingWrite& w) {
                       done.status = retry([&] { return write_setting_value(db, w.setting, w.value); });
                   },
                   [&](const FavoriteWrite& w) {
                       done.status = retry([&] { return set_favorite(db, w.entry, w.favorite); });
                   },
                   [&](const FollowWrite& w) {
                       done.status = retry([&] { return store_subscription(db, w.channel, w.video_id); });
                   },
                   [&](const UnfollowWrite& w) {
                       done.status = retry([&] { return remove_subscription(db, w.channel_id); });
                   },
                   [&](const ChannelDetailsWrite& w) {
                       Result<bool> changed = retry([&] { return update_subscription_details(db, w.channel); });
                       if (changed) {
                           done.changed = *changed;
                       } else {
                           done.status = std::move(changed).error();
                       }
                   },
                   [&](const MarkFeedSeenWrite&) {
                       done.status = retry([&] { return mark_all_feed_items_announced(db); });
                   },
                   [&](const ClearHistoryWrite&) {
                       done.status = retry([&] { return clear_history_rows(db); });
                       // Leaves only this lambda; done is still returned, with changed false.
                       if (!done.status) return;
                       // Set before the clean-up steps, so that their failure does not hide that
                       // the history is gone.
                       done.changed = true;
                       done.status = retry([&] { return prune_orphan_videos(db); });
                       if (done.status) done.status = retry([&] { return reclaim_library_space(db); });
                   },
               },
               done.write);
    return done;
}

const char* write_kind(const LibraryWrite& write) {
    return std::visit(Overloaded{
                          [](const SettingWrite&) { return "setting"; },
                          [](const FavoriteWrite&) { return "favorite"; },
                          [](const FollowWrite&) { return "follow"; },
                          [](const UnfollowWrite&) { return "unfollow"; },
                          [](const ChannelDetailsWrite&) { return "channel-details"; },
                          [](const MarkFeedSeenWrite&) { return "feed-seen"; },
                          [](const ClearHistoryWrite&) { return "clear-history"; },
                      },
                      write);
}

}  // namespace brisquelle
