/*
 * Chooses which followed channels get their feed read and hands them to the worker one at a time.
 * start_feed_refresh() fills the queue from the library, send_next_feed_refresh_job() moves one
 * channel out of it, and the home pass calls the latter again when no job is out. The busy flag
 * stays up until the queue is empty and no job is in flight.
 */
#include <chrono>

#include <fmt/format.h>

#include "core/controllers/home_page.h"
#include "library/subscriptions.h"
#include "core/main_window/main_window.h"
#include "core/rows/labels.h"

namespace brisquelle {

using namespace std::chrono_literals;

void start_feed_refresh(const HomeContext& home, bool manual) {
    HomeState& state = home.state;
    // One run at a time: while a job is out or channels wait, even a manual request changes
    // nothing.
    if (state.feed_job_in_flight || !state.feed_queue.empty()) return;
    const std::int64_t now = std::max<std::int64_t>(state.unix_now(), 0);
    Result<std::vector<SubscriptionRow>> due = list_due_feed_channels(home.library, now, manual);
    if (!due) {
        home.window.set_home_status_text(q(fmt::format("Actualisation impossible : {}", due.error().message)));
        return;
    }
    // Set even when nothing is due, so automatic runs wait 300 s. A failed library read returned
    // above and keeps the earlier time.
    state.next_feed_refresh = state.clock.now() + 300s;
    if (due->empty()) {
        if (manual) {
            home.window.set_home_status_text(
                QStringLiteral("Publications déjà actualisées récemment. Réessayez dans une minute."));
        }
        return;
    }
    constexpr std::size_t kAutomaticRun = 10;
    // With 25 channels due, an automatic run queues the first 10 and leaves 15 out; a manual run
    // queues all 25.
    if (!manual && due->size() > kAutomaticRun) due->resize(kAutomaticRun);
    state.feed_failures = 0;
    state.feed_queue.assign(due->begin(), due->end());
    home.window.set_home_refresh_busy(true);
    home.window.set_home_status_text(QStringLiteral("Lecture des publications récentes, une chaîne à la fois…"));
    send_next_feed_refresh_job(home);
}

void send_next_feed_refresh_job(const HomeContext& home) {
    HomeState& state = home.state;
    if (state.feed_queue.empty()) {
        if (!state.feed_job_in_flight) home.window.set_home_refresh_busy(false);
        return;
    }
    SubscriptionRow channel = std::move(state.feed_queue.front());
    state.feed_queue.pop_front();
    Result<bool> followed = subscription_exists(home.library, channel.id);
    // The channel may have been unfollowed since it was queued. It is dropped, as after a failed
    // lookup, and the next one waits for the next home pass.
    if (!followed || !*followed) {
        if (state.feed_queue.empty()) home.window.set_home_refresh_busy(false);
        return;
    }
    if (state.queues.feed_jobs && state.queues.feed_jobs->try_send(FeedRefreshJob{std::move(channel)}) ==
                                      SendOutcome::Sent) {
        state.feed_job_in_flight = true;
        return;
    }
    home.window.set_home_status_text(QStringLiteral("Une actualisation est déjà en cours."));
    // A job that could not be sent ends the whole run instead of being retried.
    state.feed_queue.clear();
    if (!state.feed_job_in_flight) home.window.set_home_refresh_busy(false);
}

void on_home_refresh_clicked(const HomeContext& home) {
    start_live_check(home, true);
    start_feed_refresh(home, true);
}

void apply_feed_marked_seen(const HomeContext& home, const Status& marked) {
    if (!marked) {
        home.window.set_notice_text(
            q(fmt::format("Publications non marquées comme vues : {}.", marked.error().message)));
        return;
    }
    if (Status loaded = load_home_lists(home); !loaded) home.window.set_home_status_text(q(loaded.error().message));
}

}  // namespace brisquelle
