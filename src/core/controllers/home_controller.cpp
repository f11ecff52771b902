/*
 * Runs the home page's periodic pass and owns the feed and live-check workers. A pass takes at
 * most one result from each of them, sends the next feed job and handles suggestions; the library
 * check then decides whether the timed work runs, about once a second or on a page change.
 * HomeState carries the queues, pending work and deadlines between passes. A feed result clears
 * the remembered library version, so that the next check sees a change and reloads the lists or
 * postpones it.
 */
#include "core/controllers/home_controller.h"

#include <chrono>

#include <fmt/format.h>

#include "base/text.h"
#include "library/subscriptions.h"
#include "core/main_window/main_window.h"
#include "tools/youtube/search.h"

namespace brisquelle {

using namespace std::chrono_literals;

namespace {

void take_live_result(const HomeContext& home) {
    HomeState& state = home.state;
    if (!state.queues.live_results) return;
    std::optional<LiveCheckResult> result = state.queues.live_results->try_receive();
    if (!result) return;
    // Removed whatever the outcome, so the busy flag falls once the last check has answered.
    state.live_pending.erase(result->channel_id);
    Result<bool> followed = subscription_exists(home.library, result->channel_id);
    // A channel unfollowed while its check ran gets no report.
    if (followed && *followed) {
        if (result->outcome) {
            state.live_results[result->channel_id] = LiveReport{state.clock.now(), std::move(result->outcome).value()};
        } else {
            // A failed check also discards the previous report, so an old live state is not shown
            // as current.
            state.live_results.erase(result->channel_id);
            ++state.live_unverified;
        }
    }
    home.window.set_live_check_busy(!state.live_pending.empty());
    refresh_live_section(home);
}

void take_feed_result(const HomeContext& home) {
    HomeState& state = home.state;
    if (!state.queues.feed_results) return;
    std::optional<FeedRefreshResult> result = state.queues.feed_results->try_receive();
    if (!result) return;
    state.feed_job_in_flight = false;
    if (!result->outcome) {
        ++state.feed_failures;
        const std::string text = fmt::format("Chaîne {} : {} Le cache reste disponible.", result->channel_id,
                                             as_sentence(result->outcome.error().message));
        home.window.set_home_status_text(QString::fromStdString(text));
    }
    // Done after a failure too; the next library check then counts as a change.
    state.library_version.reset();
    if (state.feed_queue.empty()) {
        // The run is over: the 300 s now count from its end, replacing the time set when it
        // started.
        state.next_feed_refresh = state.clock.now() + 300s;
        home.window.set_home_refresh_busy(false);
        // After any failure the last error text stays visible instead of this one.
        if (state.feed_failures == 0) {
            home.window.set_home_status_text(QStringLiteral(
                "Publications récentes · aucune recommandation personnalisée. Mise à jour automatique au plus une "
                "fois par heure et par chaîne."));
        }
    }
}

bool in_view(const MainWindow& window) {
    return is_home_or_subscriptions_page(window) && !window.cinema_mode() && !window.player_visible();
}

// The library check; false when the gate keeps the rest of the pass from running.
bool check_library(const HomeContext& home) {
    HomeState& state = home.state;
    const Instant now = state.clock.now();
    const bool same_page = home.window.current_page() == state.last_page;
    // A check at 10.0 s sets the gate to 11.0 s: a pass at 10.4 s stops here, one at 11.0 s goes
    // on. A page change passes at once and always reloads.
    if (same_page && now < state.next_library_check) return false;
    state.next_library_check = now + 1s;
    state.last_page = home.window.current_page();
    const DataVersion version = read_data_version(home.library);
    const bool changed = !state.library_version || *state.library_version != version;
    bool reload = false;
    if (!same_page) {
        reload = true;
    } else if (changed) {
        if (in_view(home.window)) {
            reload = true;
        } else {
            state.reload_pending = true;
            // Keeps the same change from being handled again at each check, while `reload_pending`
            // remembers that the lists are behind. Only the unseen count is refreshed meanwhile.
            state.library_version = read_data_version(home.library);
            Result<std::int64_t> unseen = count_unseen_subscription_items(home.library);
            home.window.set_news_count(unseen ? clamped_count(*unseen) : 0);
        }
    } else if (state.reload_pending && in_view(home.window)) {
        reload = true;
    }
    if (reload) {
        state.reload_pending = false;
        if (Status loaded = load_home_lists(home); !loaded) {
            home.window.set_home_status_text(
                QString::fromStdString(fmt::format("Bibliothèque indisponible : {}", loaded.error().message)));
        }
    }
    return true;
}

}  // namespace

void update_home_page(const HomeContext& home) {
    HomeState& state = home.state;
    take_live_result(home);
    take_feed_result(home);
    // After take_feed_result(), so a result received in this pass frees the slot and the next
    // channel leaves in the same pass.
    if (!state.feed_job_in_flight && !state.feed_queue.empty()) send_next_feed_refresh_job(home);
    take_suggestion_result(home);
    start_home_suggestions(home);
    if (!check_library(home)) return;

    const Instant now = state.clock.now();
    if (home.window.current_page() == QStringLiteral("Abonnements")) {
        // A report expires at exactly 300 s; at 299 s it still counts.
        const auto expired = [now](const auto& entry) { return now - entry.second.received >= 300s; };
        if (std::any_of(state.live_results.begin(), state.live_results.end(), expired)) {
            std::erase_if(state.live_results, expired);
            refresh_live_section(home);
        }
        start_live_check(home, false);
    }
    if (is_home_or_subscriptions_page(home.window) && now >= state.next_feed_refresh) {
        // A short fallback set before the call: start_feed_refresh() replaces it with 300 s once
        // it has read the due channels. The 60 s remain when that read fails or a run is already
        // under way.
        state.next_feed_refresh = now + 60s;
        start_feed_refresh(home, false);
    }
}

Result<std::vector<VideoEntry>> search_suggestions(const std::string& query, std::uint64_t count,
                                                   const CancelFlag* cancel) {
    return search_videos(query, count, cancel);
}

// An early return destroys the partly built controller, and with it a worker that had already
// started.
Result<std::unique_ptr<HomeController>> HomeController::start(Setup setup) {
    std::unique_ptr<HomeController> controller(new HomeController());
    Result<std::unique_ptr<FeedRefreshWorker>> feed = FeedRefreshWorker::start(setup.library, setup.unix_now);
    if (!feed) return std::move(feed).error();
    controller->feed_worker_ = std::move(feed).value();
    Result<std::unique_ptr<LiveCheckWorker>> live = LiveCheckWorker::start();
    if (!live) return std::move(live).error();
    controller->live_worker_ = std::move(live).value();
    // These pointers lead into the two workers, so both must exist before the state is built and
    // outlive it.
    HomeQueues queues{&controller->feed_worker_->jobs(), &controller->feed_worker_->results(),
                      &controller->live_worker_->jobs(), &controller->live_worker_->results()};
    // `unix_now` is moved only here, after the feed worker's start has used it.
    controller->state_ = std::make_unique<HomeState>(queues, *setup.clock, std::move(setup.unix_now),
                                                     setup.search ? std::move(setup.search) : search_suggestions);
    return controller;
}

HomeController::~HomeController() {
    // The state goes first because it holds pointers to the workers' queues.
    state_.reset();
    feed_worker_.reset();
    live_worker_.reset();
}

}  // namespace brisquelle
