#include <fmt/format.h>

#include "base/ids.h"
#include "core/controllers/subscriptions_page.h"
#include "core/main_window/main_window.h"
#include "core/rows/channel_logos.h"
#include "core/rows/labels.h"

namespace brisquelle {
namespace {

namespace reply = subscription_reply;

Status run_bound(Result<Statement> statement, std::initializer_list<std::string_view> texts) {
    if (!statement) return std::move(statement).error();
    int index = 1;
    for (const std::string_view value : texts) {
        if (Status bound = statement->bind_text(index++, value); !bound) return bound;
    }
    return statement->run();
}

// Stores a followed channel (and the video it came from) in one transaction.
Status store_follow(const LibraryConnection& db, const FollowedChannel& followed) {
    Result<Transaction> transaction = Transaction::begin(db);
    if (!transaction) return std::move(transaction).error();
    const ChannelIdentity& identity = followed.identity;
    if (Status stored = run_bound(Statement::prepare(db,
                                                     "INSERT INTO subscriptions(id,name,logo) VALUES(?1,?2,?3) ON "
                                                     "CONFLICT(id) DO UPDATE SET name=excluded.name,logo=CASE WHEN "
                                                     "excluded.logo='' THEN subscriptions.logo ELSE excluded.logo END"),
                                  {identity.id, identity.name, identity.logo_url});
        !stored) {
        return stored;
    }
    if (followed.video_id) {
        if (Status stored = run_bound(Statement::prepare(db, "INSERT INTO video_channels VALUES(?1,?2) ON "
                                                             "CONFLICT(video_id) DO UPDATE SET "
                                                             "channel_id=excluded.channel_id"),
                                      {*followed.video_id, identity.id});
            !stored) {
            return stored;
        }
    }
    return transaction->commit();
}

std::string follow_message(const LibraryConnection& db, const Result<FollowedChannel>& outcome) {
    if (!outcome) return fmt::format("Abonnement impossible : {}", outcome.error().message);
    const ChannelIdentity& identity = outcome->identity;
    if (!is_channel_id(identity.id)) return "Abonnement impossible : Identifiant stable de chaîne invalide.";
    Result<bool> already = subscription_exists(db, identity.id);
    if (!already) return fmt::format("Abonnement impossible : {}", already.error().message);
    if (Status stored = store_follow(db, *outcome); !stored) {
        return fmt::format("Abonnement impossible : {}", stored.error().message);
    }
    if (*already) return fmt::format("{} : chaîne déjà suivie.", identity.name);
    return fmt::format("{} : abonnement enregistré sur cet appareil.", identity.name);
}

}  // namespace

void run_logo_pass(const SubscriptionsContext& page) {
    SubscriptionsPageState& state = page.state;
    if (!state.logo_pass_pending || state.page_request_in_flight || state.follow_in_flight || state.logo_in_flight ||
        state.metadata_in_flight) {
        return;
    }
    Result<std::vector<SubscriptionRow>> followed = list_subscriptions(page.library);
    if (!followed) return;
    for (const SubscriptionRow& channel : *followed) {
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
    state.logo_pass_pending = false;
}

void apply_follow_reply(const SubscriptionsContext& page, reply::Follow follow) {
    SubscriptionsPageState& state = page.state;
    state.follow_in_flight = false;
    state.logo_pass_pending = true;
    page.window.set_follow_busy(false);
    if (follow.outcome) {
        const ChannelIdentity& identity = follow.outcome->identity;
        state.metadata_requested.insert(identity.id);
        if (!identity.logo_url.empty()) state.logo_requested.erase(identity.id);
    }
    page.window.set_subscriptions_status_text(q(follow_message(page.library, follow.outcome)));
    reload_subscriptions_list(page);
    sync_subscription_rows(page);
}

void apply_metadata_reply(const SubscriptionsContext& page, reply::ChannelMetadata metadata) {
    page.state.metadata_in_flight = false;
    if (!metadata.outcome) return;
    const ChannelIdentity& identity = *metadata.outcome;
    Result<Statement> update = Statement::prepare(
        page.library, "UPDATE subscriptions SET name=?2,logo=CASE WHEN ?3='' THEN logo ELSE ?3 END WHERE id=?1");
    const std::int64_t before = sqlite3_total_changes64(page.library.get());
    if (Status done = run_bound(std::move(update), {identity.id, identity.name, identity.logo_url}); !done) {
        page.window.set_subscriptions_status_text(
            q(fmt::format("Métadonnées non enregistrées : {}", done.error().message)));
        return;
    }
    if (sqlite3_total_changes64(page.library.get()) == before) return;
    page.state.logo_requested.erase(metadata.channel_id);
    reload_subscriptions_list(page);
    sync_subscription_rows(page);
}

void apply_logo_reply(const SubscriptionsContext& page, reply::Logo logo) {
    SubscriptionsPageState& state = page.state;
    state.logo_in_flight = false;
    if (logo.outcome) {
        const ChannelLogo& pixels = *logo.outcome;
        QImage image(pixels.rgba.data(), static_cast<int>(pixels.width), static_cast<int>(pixels.height),
                     static_cast<qsizetype>(pixels.width) * 4, QImage::Format_RGBA8888);
        QImage owned = image.copy();
        channel_logo_images()[logo.channel_id] = owned;
        state.logo_images[logo.channel_id] = owned;
        show_channel_logo(page, logo.channel_id, owned);
    } else if (!state.metadata_requested.count(logo.channel_id)) {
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
                apply_logo_reply(page, std::move(value));
            }
        },
        std::move(*answer));
}

Result<std::unique_ptr<SubscriptionsController>> SubscriptionsController::start(std::filesystem::path logo_folder) {
    Result<std::unique_ptr<SubscriptionsWorker>> worker = SubscriptionsWorker::start(std::move(logo_folder));
    if (!worker) return std::move(worker).error();
    return std::unique_ptr<SubscriptionsController>(new SubscriptionsController(std::move(worker).value()));
}

}  // namespace brisquelle
