/*
 * Follows channels and keeps their details and logos current on the subscriptions page. Each call
 * of update_subscriptions_page first tries to start one piece of logo work, then takes at most one
 * reply and hands it to the function for its kind. Follows and channel details go from the reply
 * to a library write, and the lists are reloaded once the write's outcome is known. A writer that
 * refuses the offer leads to the same outcome function, called directly with the error.
 */
#include <fmt/format.h>

#include "base/ids.h"
#include "core/controllers/subscriptions_page.h"
#include "core/main_window/main_window.h"
#include "core/rows/channel_logos.h"
#include "core/rows/labels.h"

namespace brisquelle {
namespace {

namespace reply = subscription_reply;

// Why a follow cannot be stored, before any write: the reply's failure, an unstable id, a failed read.
std::optional<std::string> follow_refusal(const Result<FollowedChannel>& outcome, const Result<bool>& already) {
    // This test comes first because the next one reads the channel inside the outcome.
    if (!outcome) return fmt::format("Abonnement impossible : {}", outcome.error().message);
    if (!is_channel_id(outcome->identity.id)) return "Abonnement impossible : Identifiant stable de chaîne invalide.";
    if (!already) return fmt::format("Abonnement impossible : {}", already.error().message);
    return std::nullopt;
}

// The follow field is free again, with `text` under it, and the lists show what the library holds.
void finish_follow(const SubscriptionsContext& page, const std::string& text) {
    // Both the end of a refused follow and the end of its write pass here; clearing the flag also
    // lets run_logo_pass work again.
    page.state.follow_in_flight = false;
    page.window.set_follow_busy(false);
    page.window.set_subscriptions_status_text(q(text));
    reload_subscriptions_list(page);
    sync_subscription_rows(page);
}

}  // namespace

void run_logo_pass(const SubscriptionsContext& page) {
    SubscriptionsPageState& state = page.state;
    // Logo work yields to page and follow requests and runs one request at a time, so it goes on
    // over several calls.
    if (!state.logo_pass_pending || state.page_request_in_flight || state.follow_in_flight || state.logo_in_flight ||
        state.metadata_in_flight) {
        return;
    }
    Result<std::vector<SubscriptionRow>> followed = list_subscriptions(page.library);
    // The pass stays pending, so the next update reads the list again.
    if (!followed) return;
    for (const SubscriptionRow& channel : *followed) {
        // A channel with a logo address needs its image; one without needs its metadata first. The
        // id is marked only when the request was sent, so a failed submit is tried again on the
        // next call, starting with the same channel.
        if (!channel.logo.empty() && !state.logo_requested.count(channel.id)) {
            if (submit(state, subscription_request::FetchLogo{channel})) {
                state.logo_requested.insert(channel.id);
                state.logo_in_flight = true;
            }
            return;
        }
        if (channel.logo.empty() && !state.metadata_requested.count(channel.id)) {
            if (submit(state, subscription_request::RefreshChannel{channel})) {
                state.metadata_requested.insert(channel.id);
                state.metadata_in_flight = true;
            }
            return;
        }
    }
    // Reached only when no channel in the list has anything left to request.
    state.logo_pass_pending = false;
}

void apply_follow_reply(const SubscriptionsContext& page, reply::Follow follow) {
    SubscriptionsPageState& state = page.state;
    // The pass is still held back by follow_in_flight until finish_follow, so it reads the list
    // after the outcome of the follow is known and not before the new channel is stored.
    state.logo_pass_pending = true;
    if (follow.outcome) {
        const ChannelIdentity& identity = follow.outcome->identity;
        // The reply has just brought this channel's details, so the pass need not ask for them.
        // Its logo mark is removed so that the image is fetched from the address received now.
        state.metadata_requested.insert(identity.id);
        if (!identity.logo_url.empty()) state.logo_requested.erase(identity.id);
    }
    // Read before the write is queued, since afterwards the channel would be found in either case.
    // A failed outcome has no id to look up; the false used then is never shown, because
    // follow_refusal stops at the outcome.
    const Result<bool> already = follow.outcome ? subscription_exists(page.library, follow.outcome->identity.id)
                                                : Result<bool>(false);
    if (std::optional<std::string> refused = follow_refusal(follow.outcome, already)) {
        return finish_follow(page, *refused);
    }
    // The field stays busy until the write is stored (apply_follow_written).
    const ChannelIdentity& identity = follow.outcome->identity;
    FollowWrite write{SubscriptionRow{identity.id, identity.name, identity.logo_url}, follow.outcome->video_id};
    Result<std::uint64_t> queued = page.writer.offer_write(write);
    if (!queued) return apply_follow_written(page, WriteDone{0, std::move(write), queued.error(), false});
    // Kept for apply_follow_written, which chooses the success text by it. The refused offer above
    // can leave it unset, as the failure text does not depend on it.
    state.follow_already = *already;
}

void apply_follow_written(const SubscriptionsContext& page, const WriteDone& done) {
    const bool already = page.state.follow_already;
    // `done` must carry a FollowWrite; std::get throws for another kind of write.
    const SubscriptionRow& channel = std::get<FollowWrite>(done.write).channel;
    if (!done.status) {
        const std::string& reason = done.status.error().message;
        page.window.set_notice_text(q(fmt::format("Abonnement à {} non enregistré : {}.", channel.name, reason)));
        return finish_follow(page, fmt::format("Abonnement impossible : {}", reason));
    }
    finish_follow(page, already ? fmt::format("{} : chaîne déjà suivie.", channel.name)
                                : fmt::format("{} : abonnement enregistré sur cet appareil.", channel.name));
}

void apply_metadata_reply(const SubscriptionsContext& page, reply::ChannelMetadata metadata) {
    page.state.metadata_in_flight = false;
    // The id stays in metadata_requested, so the pass moves on to other channels and does not ask
    // for this one again and again.
    if (!metadata.outcome) return;
    const ChannelIdentity& identity = *metadata.outcome;
    ChannelDetailsWrite write{SubscriptionRow{identity.id, identity.name, identity.logo_url}};
    if (Result<std::uint64_t> queued = page.writer.offer_write(write); !queued) {
        apply_channel_details_written(page, WriteDone{0, std::move(write), queued.error(), false});
    }
}

void apply_channel_details_written(const SubscriptionsContext& page, const WriteDone& done) {
    if (!done.status) {
        const std::string text = fmt::format("Métadonnées non enregistrées : {}.", done.status.error().message);
        page.window.set_subscriptions_status_text(q(text));
        page.window.set_notice_text(q(text));
        return;
    }
    if (!done.changed) return;
    // The stored details may hold a new logo address; without its mark the channel can have its
    // image fetched again.
    page.state.logo_requested.erase(std::get<ChannelDetailsWrite>(done.write).channel.id);
    reload_subscriptions_list(page);
    sync_subscription_rows(page);
}

void apply_logo_reply(const SubscriptionsContext& page, reply::Logo logo) {
    SubscriptionsPageState& state = page.state;
    state.logo_in_flight = false;
    if (logo.outcome) {
        const ChannelLogo& pixels = *logo.outcome;
        // This image only points into the reply's pixels, at 4 bytes each: a width of 48 gives
        // lines of 192 bytes. The copy below owns its data and stays valid when the reply is
        // destroyed on return.
        QImage image(pixels.rgba.data(), static_cast<int>(pixels.width), static_cast<int>(pixels.height),
                     static_cast<qsizetype>(pixels.width) * 4, QImage::Format_RGBA8888);
        QImage owned = image.copy();
        channel_logo_images()[logo.channel_id] = owned;
        state.logo_images[logo.channel_id] = owned;
        show_channel_logo(page, logo.channel_id, owned);
    } else if (!state.metadata_requested.count(logo.channel_id)) {
        // The image may have failed because the stored address is out of date, so the channel's
        // details are refreshed. The mark in metadata_requested allows this once: if the logo
        // fails again after the refresh, no further request follows.
        if (Result<std::vector<SubscriptionRow>> followed = list_subscriptions(page.library)) {
            for (const SubscriptionRow& channel : *followed) {
                if (channel.id != logo.channel_id) continue;
                if (submit(state, subscription_request::RefreshChannel{channel})) {
                    state.metadata_requested.insert(channel.id);
                    state.metadata_in_flight = true;
                }
                break;
            }
        }
    }
    sync_subscription_rows(page);
}

void update_subscriptions_page(const SubscriptionsContext& page) {
    // Runs before the reply is taken, so whatever this call's reply makes possible is picked up by
    // the pass on the next call.
    run_logo_pass(page);
    std::optional<SubscriptionReply> answer = page.state.replies.try_receive();
    if (!answer) return;
    std::visit(
        [&](auto&& value) {
            using Kind = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Kind, reply::ChannelPage>) {
                apply_channel_page_reply(page, std::move(value));
            } else if constexpr (std::is_same_v<Kind, reply::Follow>) {
                apply_follow_reply(page, std::move(value));
            } else if constexpr (std::is_same_v<Kind, reply::ChannelMetadata>) {
                apply_metadata_reply(page, std::move(value));
            } else if constexpr (std::is_same_v<Kind, reply::LatestVideos>) {
                apply_latest_videos_reply(page, std::move(value));
            } else {
                // Takes whatever kind is left, here the logo; a new kind of reply needs its own
                // branch above.
                apply_logo_reply(page, std::move(value));
            }
        },
        std::move(*answer));
}

Result<std::unique_ptr<SubscriptionsController>> SubscriptionsController::start(std::filesystem::path logo_folder) {
    Result<std::unique_ptr<SubscriptionsWorker>> worker = SubscriptionsWorker::start(std::move(logo_folder));
    // A controller exists only around a worker that has started; otherwise the caller gets the
    // worker's error.
    if (!worker) return std::move(worker).error();
    return std::unique_ptr<SubscriptionsController>(new SubscriptionsController(std::move(worker).value()));
}

}  // namespace brisquelle
