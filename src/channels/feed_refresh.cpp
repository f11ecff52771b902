#include "channels/feed_refresh.h"

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "base/hosts.h"
#include "base/ids.h"
#include "channels/feed_reader.h"
#include "platform/clock.h"
#include "base/text.h"

namespace brisquelle {
namespace {

using namespace std::chrono_literals;

constexpr auto kFullQueueRetry = 10ms;
constexpr const char* kUnavailable = "Publications indisponibles : vérifiez la connexion ou réessayez plus tard.";
constexpr const char* kNotAFeed = "La chaîne n’a pas fourni un flux de publications XML valide.";

bool consistent(const std::vector<FeedItem>& items, std::string_view channel_id) {
    if (items.size() > kFeedMaxEntries) return false;
    for (const FeedItem& item : items) {
        if (!is_video_id(item.entry.id) || item.entry.channel_id != channel_id || item.published < 1) return false;
    }
    return true;
}

Status refresh_feed(const std::filesystem::path& library, const SubscriptionRow& channel, const CancelFlag& stop,
                    const UnixSecondsSource& now) {
    Result<LibraryConnection> db = open_library(library);
    if (!db) return std::move(db).error();
    Result<bool> followed = subscription_exists(*db, channel.id);
    if (!followed) return std::move(followed).error();
    if (!*followed) return {};
    if (Status recorded = record_feed_attempt(*db, channel.id, now()); !recorded) return recorded;
    if (!is_channel_id(channel.id)) return error("Identifiant de chaîne invalide");

    ProcessOutput output =
        run_process(ProcessRun{"curl", feed_curl_arguments(channel.id), kFeedDownloadTimeLimitSeconds, &stop});
    if (!output) return error(kUnavailable);
    Result<std::string_view> body = feed_body_from_download(*output);
    if (!body) return std::move(body).error();
    Result<std::vector<FeedItem>> items = parse_channel_feed(*body, channel);
    if (!items) return std::move(items).error();

    const std::int64_t stored_at = now();
    Result<bool> still_followed = subscription_exists(*db, channel.id);
    if (!still_followed) return std::move(still_followed).error();
    if (!*still_followed) return {};
    if (!consistent(*items, channel.id)) return error("Publications incohérentes : cache conservé.");
    Result<FeedStore> stored = store_feed_items(*db, channel.id, *items, stored_at);
    if (!stored) return std::move(stored).error();
    return {};
}

}  // namespace

std::int64_t unix_seconds_now() { return wall_clock_now().seconds; }

std::vector<std::string> feed_curl_arguments(std::string_view channel_id) {
    return {"--disable",
            "--silent",
            "--show-error",
            "--fail",
            "--proto",
            "=https",
            "--max-time",
            "12",
            "--connect-timeout",
            "5",
            "--max-filesize",
            "1048576",
            "--retry",
            "0",
            "--write-out",
            "\n%{http_code} %{content_type}",
            "--",
            fmt::format("https://{}/feeds/videos.xml?channel_id={}", hosts::kVideoSite, channel_id)};
}

Result<std::string_view> feed_body_from_download(std::string_view output) {
    const std::size_t feed = output.rfind('\n');
    if (feed == std::string_view::npos) return error("Réponse HTTP incomplète");
    const std::string_view line = output.substr(feed + 1);
    if (!is_valid_utf8(line)) return error("Réponse HTTP invalide");
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return error("Type de réponse absent");
    if (space != 3 || line.substr(0, 3) != "200") return error(kNotAFeed);
    std::string_view type = line.substr(space + 1);
    type = trim_unicode_space(type.substr(0, type.find(';')));
    if (type != "text/xml" && type != "application/xml" && type != "application/atom+xml") return error(kNotAFeed);
    return output.substr(0, feed);
}

FeedRefreshResult process_feed_refresh_job(const std::filesystem::path& library, const FeedRefreshJob& job,
                                           const CancelFlag& stop, const UnixSecondsSource& now) {
    return FeedRefreshResult{refresh_feed(library, job.channel, stop, now), job.channel.id};
}

void run_subscription_news_worker(FeedJobQueue& jobs, FeedResultQueue& results, const std::filesystem::path& library,
                                  const CancelFlag& stop, const UnixSecondsSource& now, std::stop_token wake) {
    while (!stop.load()) {
        std::optional<FeedRefreshJob> job = jobs.receive(wake);
        if (!job) return;
        FeedRefreshResult result = process_feed_refresh_job(library, *job, stop, now);
        for (;;) {
            const SendOutcome sent = results.try_send(result);
            if (sent == SendOutcome::Sent) break;
            if (sent == SendOutcome::Closed || stop.load()) return;
            std::this_thread::sleep_for(kFullQueueRetry);
        }
    }
}

Result<std::unique_ptr<FeedRefreshWorker>> FeedRefreshWorker::start(std::filesystem::path library,
                                                                     UnixSecondsSource now) {
    std::unique_ptr<FeedRefreshWorker> worker(new FeedRefreshWorker());
    auto thread = ThreadHandle::spawn(
        "subscription-news",
        [shared = worker->shared_, library = std::move(library), now = std::move(now)](std::stop_token token) {
            std::stop_callback on_stop(token, [&shared] { shared->stop.store(true); });
            run_subscription_news_worker(shared->jobs, shared->results, library, shared->stop, now, token);
        },
        kLargeThreadStack);
    if (!thread) return thread_start_error("Worker nouveautés", thread.error());
    worker->thread_ = std::move(thread).value();
    return worker;
}

FeedRefreshWorker::~FeedRefreshWorker() {
    thread_.request_stop();  // sets the stop flag through the body's stop callback and ends its wait
    thread_.join();
    shared_->jobs.close_and_discard();
    shared_->results.close_and_discard();
}

}  // namespace brisquelle
