/*
 * Follows and unfollows channels and keeps the channel list, the video rows and the current
 * video's mark in step. A follow is a request to a worker, one in flight at a time. An unfollow is
 * a library write shown as done at once: `unfollow_pending` hides the channel until the writer
 * reports back. Both the reload and the subscribed marks combine the stored rows with that pending
 * map, so it must be updated before they run.
 */
#include <fmt/format.h>

#include "base/ids.h"
#include "core/controllers/subscriptions_page.h"
#include "core/controllers/video_grid.h"
#include "library/queries.h"
#include "core/main_window/main_window.h"
#include "core/rows/channel_logos.h"
#include "core/rows/labels.h"

namespace brisquelle {
namespace {

// Sends one follow request; while it is in flight the follow field is busy and `waiting` says what is being done.
void submit_follow(const SubscriptionsContext& page, SubscriptionRequest request, const QString& waiting) {
    if (Status sent = submit(page.state, std::move(request)); !sent) {
        page.window.set_subscriptions_status_text(q(sent.error().message));
        return;
    }
    // Raised only once the request is accepted, so a refused one leaves the follow field usable.
    page.state.follow_in_flight = true;
    page.window.set_follow_busy(true);
    page.window.set_subscriptions_status_text(waiting);
}

}  // namespace

Status submit(SubscriptionsPageState& state, SubscriptionRequest request) {
    return submit_subscription_request(state.requests, std::move(request));
}

void reload_subscriptions_list(const SubscriptionsContext& page) {
    MainWindow& window = page.window;
    Result<std::vector<SubscriptionRow>> followed = list_subscriptions(page.library);
    // On a failed read the channel rows already shown stay in place, and the marks below are still
    // brought up to date.
    if (!followed) {
        window.set_subscriptions_status_text(
            q(fmt::format("Lecture des abonnements impossible : {}", followed.error().message)));
    } else {
        const ChannelLogoImages& logos = channel_logo_images();
        std::vector<ChannelItem> rows;
        for (const SubscriptionRow& channel : *followed) {
            // The library still holds this row until the unfollow is written; without the test the
            // channel would come back at each reload.
            if (page.state.unfollow_pending.count(channel.id)) continue;
            ChannelItem row;
            row.id = q(channel.id);
            row.name = q(channel.name);
            row.initial = capitalize_first(row.name);
            row.avatar_color = avatar_colour(channel.name);
            if (auto logo = logos.find(channel.id); logo != logos.end()) {
                row.logo = logo->second;
                row.has_logo = true;
            }
            rows.push_back(std::move(row));
        }
        window.followed_channels()->update_rows(std::move(rows));
    }
    const std::vector<VideoEntry>& shown = page.grid.entries();
    VideoItemModel& grid_rows = *window.video_list();
    // Entry `i` and model row `i` are the same video. The double bound covers differing lengths:
    // with 30 entries and 20 rows, only 0 to 19 are visited.
    for (std::size_t i = 0; i < shown.size() && i < grid_rows.rows().size(); ++i) {
        const bool followed_now = followed_shown(page, shown[i]);
        // Rows whose mark is already right are not written back to the model.
        if (grid_rows.rows()[i].subscribed == followed_now) continue;
        VideoItem row = grid_rows.rows()[i];
        row.subscribed = followed_now;
        grid_rows.set_row(static_cast<int>(i), std::move(row));
    }
    window.set_current_channel_subscribed(page.current_video && followed_shown(page, *page.current_video));
}

// Whether a video's channel is to be shown as followed. A pending unfollow answers no before the
// library is asked, and an invalid channel id or a failed lookup also counts as not followed.
bool followed_shown(const SubscriptionsContext& page, const VideoEntry& entry) {
    const std::string channel_id = video_channel_id(page.library, entry);
    if (!is_channel_id(channel_id) || page.state.unfollow_pending.count(channel_id)) return false;
    Result<bool> followed = subscription_exists(page.library, channel_id);
    return followed && *followed;
}

// Puts the images held in `logo_images` on the channel rows. The unfollow paths run it after
// reload_subscriptions_list(), which replaces those rows.
void sync_subscription_rows(const SubscriptionsContext& page) {
    ChannelItemModel& model = *page.window.followed_channels();
    for (std::size_t i = 0; i < model.rows().size(); ++i) {
        const auto logo = page.state.logo_images.find(model.rows()[i].id.toStdString());
        if (logo == page.state.logo_images.end()) continue;
        ChannelItem row = model.rows()[i];
        row.logo = logo->second;
        row.has_logo = true;
        model.set_row(static_cast<int>(i), std::move(row));
    }
}

void show_channel_logo(const SubscriptionsContext& page, const std::string& channel_id, const QImage& logo) {
    const QString id = q(channel_id);
    const auto take_logo = [&](VideoItem& row) {
        // False means the row was left alone: it belongs to another channel or already has this
        // image. cacheKey() is equal for QImage copies that share their data, so no pixels are
        // compared.
        if (row.channel_id != id || (row.has_logo && row.logo.cacheKey() == logo.cacheKey())) return false;
        row.logo = logo;
        row.has_logo = true;
        return true;
    };
    MainWindow& window = page.window;
    // The lists use two model types, hence two loops for the same change.
    for (VideoItemModel* model :
         {window.video_list(), window.live_videos(), window.home_discover_list(), window.watch_suggestions()}) {
        change_video_rows(*model, take_logo);
    }
    for (ResumeItemModel* model : {window.home_resume_list(), window.home_news_list(), window.latest_videos()}) {
        change_video_rows(*model, take_logo);
    }
    // The current video's logo is held by the window itself, outside the lists above.
    if (page.current_video && video_channel_id(page.library, *page.current_video) == channel_id) {
        window.set_current_channel_logo(logo);
        window.set_current_channel_has_logo(true);
    }
}

// The one unfollow of the program, shown as done while the writer stores it.
void unfollow(const SubscriptionsContext& page, const std::string& channel_id) {
    Result<std::uint64_t> queued = page.writer.offer_write(UnfollowWrite{channel_id});
    // The write was not queued, so the completion handler runs at once with the error. No pending
    // entry exists for this attempt, and the user sees the same messages as for a write that
    // failed later.
    if (!queued) return apply_unfollow_written(page, WriteDone{0, UnfollowWrite{channel_id}, queued.error(), false});
    // Recorded before the reload below, which relies on it to leave the channel out.
    page.state.unfollow_pending[channel_id] = *queued;
    page.state.unfollowed_ids.insert(channel_id);
    page.window.set_subscriptions_status_text(QStringLiteral("Abonnement supprimé ; lecture inchangée."));
    reload_subscriptions_list(page);
    sync_subscription_rows(page);
}

void apply_unfollow_written(const SubscriptionsContext& page, const WriteDone& done) {
    SubscriptionsPageState& state = page.state;
    // `done` must hold an UnfollowWrite, or std::get throws.
    const std::string& channel_id = std::get<UnfollowWrite>(done.write).channel_id;
    const auto pending = state.unfollow_pending.find(channel_id);
    // Only the latest unfollow of a channel clears its entry. If write 7 is followed by write 9
    // for the same channel, the report of 7 finds 9 pending and leaves it; the report of 9 removes
    // it.
    if (pending != state.unfollow_pending.end() && pending->second == done.serial) {
        state.unfollow_pending.erase(pending);
    }
    // With the pending entry gone and the row still stored, the reload below brings the channel
    // back.
    if (!done.status) {
        state.unfollowed_ids.erase(channel_id);
        const std::string text = fmt::format("Désabonnement non enregistré : {}.", done.status.error().message);
        page.window.set_subscriptions_status_text(q(text));
        page.window.set_notice_text(q(text));
    }
    reload_subscriptions_list(page);
    sync_subscription_rows(page);
}

void on_unsubscribe_channel(const SubscriptionsContext& page, const std::string& channel_id) {
    unfollow(page, channel_id);
}

void on_follow_channel_submitted(const SubscriptionsContext& page, const std::string& address) {
    if (page.state.follow_in_flight) return;
    // The address is parsed here first, so a malformed one is reported without occupying the
    // worker.
    Result<ChannelAddress> canonical = parse_channel_address(address);
    if (!canonical) {
        page.window.set_subscriptions_status_text(q(canonical.error().message));
        return;
    }
    submit_follow(page, subscription_request::FollowAddress{std::move(canonical).value()},
                  QStringLiteral("Identification exacte de la chaîne…"));
}

// Takes the entry by value because the resolved channel id is written into it before it is sent.
void toggle_video_channel_subscription(const SubscriptionsContext& page, VideoEntry entry) {
    const std::string channel_id = video_channel_id(page.library, entry);
    if (followed_shown(page, entry)) {
        unfollow(page, channel_id);
        return;
    }
    // Only following is held back by a request in flight; the unfollow above goes through
    // regardless.
    if (page.state.follow_in_flight) return;
    entry.channel_id = channel_id;
    submit_follow(page, subscription_request::FollowVideoChannel{std::move(entry)},
                  QStringLiteral("Identification de la chaîne de cette vidéo…"));
}

void on_toggle_result_channel(const SubscriptionsContext& page, int index) {
    const std::vector<VideoEntry>& shown = page.grid.entries();
    // The grid may have changed since the row was drawn. The sign is tested before the cast, which
    // would turn -1 into a huge index.
    if (index < 0 || static_cast<std::size_t>(index) >= shown.size()) {
        page.window.set_subscriptions_status_text(
            QStringLiteral("Cette vidéo n’est plus dans les résultats. Relancez la recherche."));
        return;
    }
    toggle_video_channel_subscription(page, shown[static_cast<std::size_t>(index)]);
}

void on_toggle_watch_channel(const SubscriptionsContext& page) {
    if (page.current_video) toggle_video_channel_subscription(page, *page.current_video);
}

}  // namespace brisquelle
