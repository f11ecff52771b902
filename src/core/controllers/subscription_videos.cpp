/*
 * Fills the subscription videos page, either with one selected channel, page by page, or with the
 * latest videos of the followed channels, asked for one after the other. Opening the page builds
 * page_queue, raises page_generation and sends the first request. Each reply frees
 * page_request_in_flight and adds the videos not seen yet; in the view of all channels it also
 * sends the next queued request. The generation carried by requests and replies keeps the answers
 * of an earlier opening out of the current list.
 */
#include <fmt/format.h>

#include "base/ids.h"
#include "base/text.h"
#include "core/controllers/subscriptions_page.h"
#include "core/controllers/video_grid.h"
#include "library/queries.h"
#include "core/main_window/main_window.h"
#include "core/rows/labels.h"

namespace brisquelle {
namespace {

// Serves both to switch the window to the page and to test whether it is still the current one, so
// the two always compare the same text.
const QString kPage = QStringLiteral("Vidéos des abonnements");

// Appends the videos not gathered yet, in reply order; the ones kept.
std::vector<VideoEntry> gather(SubscriptionsPageState& state, std::vector<VideoEntry> videos) {
    std::vector<VideoEntry> kept;
    for (VideoEntry& video : videos) {
        // The set refuses an id it already holds, which drops repeats between replies and within
        // one. With `a` known, a reply of a, b, b keeps one b.
        if (!state.page_ids.insert(video.id).second) continue;
        // Copied here first, since the next line moves the entry away.
        state.page_videos.push_back(video);
        kept.push_back(std::move(video));
    }
    return kept;
}

void write_next_request_error(const SubscriptionsContext& page) {
    if (std::optional<std::string> failure = submit_next_page_request(page.state)) {
        page.window.set_subscriptions_status_text(q(*failure));
    }
}

// A reply of an earlier opening of the page: it only moves the new queue on.
void apply_stale_reply(const SubscriptionsContext& page) {
    // open_subscription_videos_page sends nothing while an older request runs, so the reply to
    // that request is what sends the first one of the new queue.
    write_next_request_error(page);
    page.window.set_subscriptions_busy(page.state.page_request_in_flight);
    page.window.set_channel_videos_loading(page.state.selected_channel && page.state.page_request_in_flight);
}

}  // namespace

// Must be called with no page request in flight. A null result means either that a request was
// sent or that the queue was empty; page_request_in_flight tells the two apart.
std::optional<std::string> submit_next_page_request(SubscriptionsPageState& state) {
    if (state.page_queue.empty()) return std::nullopt;
    SubscriptionRow channel = std::move(state.page_queue.front());
    state.page_queue.pop_front();
    // The selected channel decides the kind of request and so which reply function runs.
    // ChannelPage carries a start, 1 for the first page, so that later pages can be asked for;
    // LatestVideos has none.
    SubscriptionRequest request =
        state.selected_channel
            ? SubscriptionRequest(subscription_request::ChannelPage{std::move(channel), state.page_generation, 1})
            : SubscriptionRequest(subscription_request::LatestVideos{std::move(channel), state.page_generation});
    if (Status sent = submit(state, std::move(request)); !sent) return sent.error().message;
    state.page_request_in_flight = true;
    return std::nullopt;
}

void open_subscription_videos_page(const SubscriptionsContext& page, std::optional<SubscriptionRow> channel) {
    SubscriptionsPageState& state = page.state;
    MainWindow& window = page.window;
    const bool request_in_flight = state.page_request_in_flight;
    if (channel) {
        state.page_queue = {*channel};
    } else {
        // Read before any state changes: a failed read or an empty list leaves the open page, its
        // videos and its generation as they were.
        Result<std::vector<SubscriptionRow>> followed = list_subscriptions(page.library);
        if (!followed) {
            window.set_subscriptions_status_text(q(followed.error().message));
            return;
        }
        if (followed->empty()) {
            window.set_subscriptions_status_text(QStringLiteral("Aucune chaîne suivie à consulter."));
            return;
        }
        state.page_queue.assign(followed->begin(), followed->end());
    }
    // From here on a reply to an earlier opening no longer matches: one sent under generation 4
    // takes the stale path once this is 5.
    ++state.page_generation;
    // The title has to be set before the next line moves the channel out.
    window.set_channel_videos_title(channel ? q(channel->name) : QString());
    state.selected_channel = std::move(channel);
    state.next_page_start.reset();
    state.page_videos.clear();
    state.page_ids.clear();
    state.unfollowed_ids.clear();
    state.consulted_count = 0;
    state.unavailable_count = 0;
    state.page_opened = true;

    window.set_current_page(kPage);
    window.set_settings_open(false);
    window.set_cinema_mode(false);
    window.set_player_visible(false);
    window.set_search_has_more(false);
    window.set_channel_videos_has_more(false);
    window.set_channel_videos_loading(state.selected_channel.has_value());
    page.grid.show({});
    window.set_status_text(QStringLiteral("Chargement des publications récentes, chaîne par chaîne…"));
    window.set_subscriptions_status_text(QString());

    // Only one page request runs at a time. The page is already reset and the queue waits; the
    // running request's reply now has an old generation and starts the queue through
    // apply_stale_reply.
    if (request_in_flight) {
        window.set_subscriptions_busy(true);
        return;
    }
    if (std::optional<std::string> failure = submit_next_page_request(state)) {
        window.set_subscriptions_status_text(q(*failure));
        window.set_subscriptions_busy(false);
        window.set_channel_videos_loading(false);
        // A first page that could not be sent can be tried again: with a start of 1
        // on_load_more_channel_videos sends the same request.
        if (state.selected_channel) {
            state.next_page_start = 1;
            window.set_channel_videos_has_more(true);
        }
        return;
    }
    window.set_subscriptions_busy(true);
}

void on_view_channel_videos(const SubscriptionsContext& page, const std::string& channel_id) {
    // A channel that is not followed, or a list that cannot be read, still opens the page from the
    // id alone; its title is then empty.
    SubscriptionRow channel{channel_id, {}, {}};
    if (Result<std::vector<SubscriptionRow>> followed = list_subscriptions(page.library)) {
        for (const SubscriptionRow& row : *followed) {
            if (row.id == channel_id) {
                channel = row;
                break;
            }
        }
    }
    open_subscription_videos_page(page, std::move(channel));
}

void open_channel_of_video(const SubscriptionsContext& page, const VideoEntry& entry) {
    const std::string channel_id = video_channel_id(page.library, entry);
    // A video without a valid channel id leaves the current page untouched.
    if (!is_channel_id(channel_id)) return;
    on_view_channel_videos(page, channel_id);
}

void on_load_more_channel_videos(const SubscriptionsContext& page) {
    SubscriptionsPageState& state = page.state;
    // An absent next_page_start means there is no further page to ask for. The in-flight test
    // keeps a second click from requesting the same page twice.
    if (state.page_request_in_flight || page.window.current_page() != kPage || !state.selected_channel ||
        !state.next_page_start) {
        return;
    }
    Status sent = submit(state, subscription_request::ChannelPage{*state.selected_channel, state.page_generation,
                                                                  *state.next_page_start});
    // next_page_start is left as it is, so the user can ask for the same page again.
    if (!sent) {
        page.window.set_subscriptions_status_text(q(sent.error().message));
        return;
    }
    state.page_request_in_flight = true;
    page.window.set_channel_videos_loading(true);
    page.window.set_subscriptions_busy(true);
}

void apply_channel_page_reply(const SubscriptionsContext& page, subscription_reply::ChannelPage reply) {
    SubscriptionsPageState& state = page.state;
    MainWindow& window = page.window;
    // Cleared before the generation test, because a stale reply frees the slot too;
    // apply_stale_reply may then fill it again.
    state.page_request_in_flight = false;
    if (reply.generation != state.page_generation) return apply_stale_reply(page);
    window.set_channel_videos_loading(false);
    window.set_subscriptions_busy(false);
    if (!state.selected_channel || reply.channel_id != state.selected_channel->id) {
        state.next_page_start.reset();
        window.set_channel_videos_has_more(false);
        return;
    }
    if (!reply.outcome) {
        // Only a failed first page needs its start put back. A later page keeps the one it was
        // asked with: if the page at 31 fails, next_page_start is still 31 and the offer to load
        // more stays.
        if (reply.start == 1) state.next_page_start = 1;
        window.set_subscriptions_status_text(q(fmt::format(
            "Chargement impossible : {} Les vidéos déjà affichées sont conservées.",
            as_sentence(reply.outcome.error().message))));
        window.set_channel_videos_has_more(state.next_page_start.has_value());
        return;
    }
    state.next_page_start = reply.outcome->next_start;
    // Gathered even when another page is shown, so that page_videos and page_ids stay complete;
    // the grid is touched only while this page is current. Only the new entries are appended, as
    // the earlier ones are already in the grid.
    std::vector<VideoEntry> kept = gather(state, std::move(reply.outcome->videos));
    if (window.current_page() == kPage) {
        page.grid.append(std::move(kept));
        window.set_status_text(
            q(fmt::format("{} vidéos · les plus récentes en premier.", state.page_videos.size())));
    }
    window.set_subscriptions_status_text(QString());
    window.set_channel_videos_has_more(state.next_page_start.has_value());
}

void apply_latest_videos_reply(const SubscriptionsContext& page, subscription_reply::LatestVideos reply) {
    SubscriptionsPageState& state = page.state;
    MainWindow& window = page.window;
    state.page_request_in_flight = false;
    if (reply.generation != state.page_generation) return apply_stale_reply(page);
    // Counts failed channels as well: three consulted and one unavailable means that two answered.
    ++state.consulted_count;
    if (!reply.outcome) {
        ++state.unavailable_count;
        window.set_subscriptions_status_text(
            q(fmt::format("Chaîne {} indisponible : {}", reply.channel_id, reply.outcome.error().message)));
    } else {
        bool skip = false;
        if (state.page_opened) {
            Result<bool> followed = subscription_exists(page.library, reply.channel_id);
            // A channel in unfollowed_ids, one the library no longer holds or one whose state
            // cannot be read adds no videos, but it has already been counted as consulted.
            skip = state.unfollowed_ids.count(reply.channel_id) || !followed || !*followed;
        }
        if (!skip) gather(state, std::move(reply.outcome).value());
    }
    if (window.current_page() == kPage) {
        // The page grows as the channels answer: in place, so that the grid keeps its scroll.
        page.grid.show(state.page_videos, VideoGrid::RowsRead::SameListAgain);
        window.set_status_text(q(fmt::format(
            "{} vidéos · {} chaînes consultées · {} indisponibles. Publications récentes par chaîne, sans "
            "recommandations.",
            state.page_videos.size(), state.consulted_count, state.unavailable_count)));
    }
    write_next_request_error(page);
    // Evaluated after the next request is sent. With three channels and each request sent, it
    // stays busy through two replies and is free after the third, when the queue is empty.
    window.set_subscriptions_busy(!state.page_queue.empty() || state.page_request_in_flight);
}

}  // namespace brisquelle
