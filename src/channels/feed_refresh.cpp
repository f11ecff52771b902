/*
 * Refreshes the stored feed of one followed channel. A job opens the library, records the attempt,
 * downloads the feed with curl, separates the body from the status line curl adds, parses it and
 * stores the items. The order matters: the subscription is tested before the download and again
 * after it, since the channel can be unfollowed while curl runs. Failures travel back as the
 * outcome of the job's result, so the worker's loop goes on to the next job after a failed
 * refresh.
 */
#include "channels/feed_refresh.h"

#include <fmt/format.h>

#include "base/hosts.h"
#include "base/ids.h"
#include "channels/feed_reader.h"
#include "platform/clock.h"
#include "base/text.h"

namespace brisquelle {
namespace {

constexpr const char* kUnavailable = "Publications indisponibles : vérifiez la connexion ou réessayez plus tard.";
constexpr const char* kNotAFeed = "La chaîne n’a pas fourni un flux de publications XML valide.";
// curl's exit status for a body longer than "--max-filesize", which a declared length shows before any byte comes;
// a chunked body of that size arrives whole and the reader refuses it with the same message.
constexpr int kCurlFileTooLarge = 63;

// A library write that failed, as the home page's status line says it.
Error not_stored(const Error& cause) {
    // The cause's code is kept while its message is wrapped, so a caller can still tell library
    // failures apart.
    return Error{fmt::format("Publications non enregistrées : {}.", cause.message), cause.code};
}

// One bad item refuses the whole list, so no part of it reaches the store. An empty list passes,
// and a time of 0 or less does not.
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
    // Recorded before the id test and the download, so a refresh that fails or is cancelled later
    // still counts as an attempt. When this write fails, the job ends without using the network.
    if (Status recorded = record_feed_attempt(*db, channel.id, now()); !recorded) return not_stored(recorded.error());
    if (!is_channel_id(channel.id)) return error("Identifiant de chaîne invalide");

    ProcessOutput output =
        run_process(ProcessRun{"curl", feed_curl_arguments(channel.id), kFeedDownloadTimeLimitSeconds, &stop});
    if (!output) {
        return error(std::string(output.error().code == kCurlFileTooLarge ? kFeedTooLarge : kUnavailable));
    }
    // The body is a view into `output`, which must stay alive and unchanged until the parser is
    // done.
    Result<std::string_view> body = feed_body_from_download(*output);
    if (!body) return std::move(body).error();
    Result<std::vector<FeedItem>> items = parse_channel_feed(*body, channel);
    if (!items) return std::move(items).error();

    const std::int64_t stored_at = now();
    // The download may last up to 15 seconds; without this second test, items could be stored for
    // a channel unfollowed in the meantime.
    Result<bool> still_followed = subscription_exists(*db, channel.id);
    if (!still_followed) return std::move(still_followed).error();
    if (!*still_followed) return {};
    if (!consistent(*items, channel.id)) return error("Publications incohérentes : cache conservé.");
    Result<FeedStore> stored = store_feed_items(*db, channel.id, *items, stored_at);
    if (!stored) return not_stored(stored.error());
    return {};
}

}  // namespace

std::int64_t unix_seconds_now() { return wall_clock_now().seconds; }

std::vector<std::string> feed_curl_arguments(std::string_view channel_id) {
    // The 12 seconds of "--max-time" lie below the runner's limit of 15, so a slow download
    // normally ends with curl's own exit status. "--max-filesize" repeats kFeedMaxBytes as text:
    // change both together. Redirects are not followed, so a 301 shows up in the status line and
    // is refused there. The write-out starts with a line feed so that it stands on a line of its
    // own even when the body does not end with one.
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

// With "<feed/>\n200 text/xml; charset=UTF-8" the last line feed is at 7, the type is cut at ';'
// to "text/xml", and the first 7 bytes are returned. Searching from the end matters because the
// body has line feeds of its own.
Result<std::string_view> feed_body_from_download(std::string_view output) {
    const std::size_t feed = output.rfind('\n');
    if (feed == std::string_view::npos) return error("Réponse HTTP incomplète");
    const std::string_view line = output.substr(feed + 1);
    if (!is_valid_utf8(line)) return error("Réponse HTTP invalide");
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return error("Type de réponse absent");
    if (space != 3 || line.substr(0, 3) != "200") return error(kNotAFeed);
    std::string_view type = line.substr(space + 1);
    // Without a ';' the search gives npos and substr keeps the whole type. An empty type, as in
    // "200 ", matches none of the three and is refused.
    type = trim_unicode_space(type.substr(0, type.find(';')));
    if (type != "text/xml" && type != "application/xml" && type != "application/atom+xml") return error(kNotAFeed);
    return output.substr(0, feed);
}

FeedRefreshResult process_feed_refresh_job(const std::filesystem::path& library, const FeedRefreshJob& job,
                                           const CancelFlag& stop, const UnixSecondsSource& now) {
    return FeedRefreshResult{refresh_feed(library, job.channel, stop, now), job.channel.id};
}

Result<std::unique_ptr<FeedRefreshWorker>> FeedRefreshWorker::start(std::filesystem::path library,
                                                                     UnixSecondsSource now) {
    // The closure owns the path and the clock, because start returns while the thread goes on
    // using them.
    auto started = QueueWorker<FeedRefreshJob, FeedRefreshResult>::start(
        {.thread_name = "subscription-news", .start_label = "Worker nouveautés", .job_capacity = 1,
         .output_capacity = 1},
        [library = std::move(library), now = std::move(now)](auto& worker) {
            while (std::optional<FeedRefreshJob> job = worker.next_job()) {
                if (!worker.send(process_feed_refresh_job(library, *job, worker.cancel(), now))) return;
            }
        });
    if (!started) return std::move(started).error();
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<FeedRefreshWorker>(new FeedRefreshWorker(std::move(started).value()));
}

}  // namespace brisquelle
