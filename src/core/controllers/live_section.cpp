/*
 * Looks for live videos among the subscribed channels and builds the subscriptions page's live and
 * latest lists. A check hands the channel list to the live_jobs queue and records the awaited
 * channels in live_pending; the refresh turns whatever live_results holds into rows and a status
 * line. Both work on the shared HomeState, and the refresh can run on partial results because it
 * rebuilds both lists from scratch.
 */
#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "base/dates.h"
#include "core/controllers/home_page.h"
#include "core/main_window/main_window.h"

namespace brisquelle {

using namespace std::chrono_literals;

// Does nothing away from the subscriptions page or while live_pending still names channels, so two
// checks never overlap. A manual request needs 60 whole seconds since the last check, an automatic
// one 300: at 59.9 s the cast gives 59 and the request is refused.
void start_live_check(const HomeContext& home, bool manual) {
    HomeState& state = home.state;
    if (home.window.current_page() != Page::Subscriptions) return;
    if (!state.live_pending.empty()) return;
    const Instant now = state.clock.now();
    const auto interval = manual ? 60s : 300s;
    if (state.last_live_check) {
        const auto elapsed = since(*state.last_live_check, now);
        if (std::chrono::duration_cast<std::chrono::seconds>(elapsed) < interval) return;
    }
    Result<std::vector<SubscriptionRow>> channels = list_subscriptions(home.library);
    if (!channels) return;
    // Set before the empty list and the queue are looked at, so these outcomes also use up the
    // interval; a failed read of the subscriptions does not, and the next call tries again.
    state.last_live_check = now;
    if (channels->empty()) return;
    // The ids are copied out first, since sending the job moves the channel list away.
    std::unordered_set<std::string> ids;
    for (const SubscriptionRow& channel : *channels) ids.insert(channel.id);
    if (!state.queues.live_jobs ||
        state.queues.live_jobs->try_send(LiveCheckJob{std::move(channels).value()}) != SendOutcome::Sent) {
        home.window.set_live_status_text(QStringLiteral("Une vérification des directs est déjà en cours."));
        home.window.set_live_check_incomplete(true);
        return;
    }
    // Marked as pending only once the job is sent: a refused job would otherwise leave ids that
    // block the next check.
    state.live_pending = std::move(ids);
    state.live_unverified = 0;
    home.window.set_live_check_busy(true);
}

void refresh_live_section(const HomeContext& home) {
    HomeState& state = home.state;
    std::vector<VideoEntry> live;
    // A video reported under two channels gets one row; the same set then keeps live videos out of
    // the latest rows.
    std::unordered_set<std::string> taken;
    for (const auto& [channel_id, report] : state.live_results) {
        for (const VideoEntry& video : report.videos) {
            if (taken.insert(video.id).second) live.push_back(video);
        }
    }
    // Sorted by channel, then by id, so the order of the rows does not depend on how live_results
    // is walked.
    std::sort(live.begin(), live.end(), [](const VideoEntry& a, const VideoEntry& b) {
        return a.channel != b.channel ? a.channel < b.channel : a.id < b.id;
    });
    state.live_rows = std::move(live);
    state.latest_rows.clear();
    for (const FeedRow& row : state.news_rows) {
        if (!taken.count(row.entry.id)) state.latest_rows.push_back(row);
    }
    if (is_home_or_subscriptions_page(home.window)) register_home_thumbnails(state, home.window, home.thumbnails);

    std::vector<VideoItem> live_items;
    for (const VideoEntry& entry : state.live_rows) {
        VideoItem item = video_item_from_entry(entry, home.thumbnails.picture, &home.library);
        item.live = true;
        live_items.push_back(std::move(item));
    }
    home.window.live_videos()->update_rows(std::move(live_items));
    home.window.latest_videos()->update_rows(feed_item_rows(state.latest_rows, home.thumbnails.picture, &home.library));

    // Unverified channels take precedence over both other texts, even when live rows were found.
    home.window.set_live_check_incomplete(state.live_unverified > 0);
    if (state.live_unverified > 0) {
        home.window.set_live_status_text(QString::fromStdString(
            fmt::format("{} chaîne(s) non vérifiée(s). Réessayez avec Actualiser.", state.live_unverified)));
    } else if (!state.live_rows.empty()) {
        home.window.set_live_status_text(QStringLiteral(
            "Directs actifs lors de la dernière vérification · actualisation toutes les 5 minutes dans cette "
            "rubrique."));
    } else {
        home.window.set_live_status_text(QStringLiteral("Aucun direct actif détecté lors de la dernière vérification."));
    }
}

}  // namespace brisquelle
