// The feed refresh against real curl over TLS to the loopback site server and a real library file, with a
// second connection for the other writer and a clock moved by hand.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "../library/library_support.h"
#include "channels/feed_reader.h"
#include "channels/feed_refresh.h"
#include "library/subscriptions.h"
#include "feed_text.h"
#include "fixtures/fixtures.h"

namespace {

using namespace brisquelle;
using namespace channel_tests;
using namespace std::chrono_literals;
namespace t = brisquelle::testing;
using testing_library::RawConnection;

// The first message is for a download that curl reports as failed, such as a 404; the second is
// for an answer that arrived with the wrong status or type.
constexpr const char* kUnavailable = "Publications indisponibles : vérifiez la connexion ou réessayez plus tard.";
constexpr const char* kNotAFeed = "La chaîne n’a pas fourni un flux de publications XML valide.";
// Path and query together: the server's record of a request is compared with this whole string.
const std::string kFeedPath = std::string("/feeds/videos.xml?channel_id=") + kFollowedId;

// Answers on the host and path that the refresh asks for. The defaults describe a response that is
// accepted, so a test names only what it wants wrong.
t::SiteCase feed_case(std::string body, int status = 200, std::string type = "text/xml; charset=UTF-8") {
    t::SiteCase c;
    c.path = kFeedPath;
    c.host = "www.youtube.com";
    c.status = status;
    c.content_type = std::move(type);
    c.body = std::move(body);
    return c;
}

// A chunked answer declares no length, so an oversized body can be noticed only while it arrives.
t::SiteCase chunked(t::SiteCase c) {
    c.chunked = true;
    return c;
}

TEST(FeedDownload, WriteOutLine) {
    // curl prints the body and then one line from --write-out, so the split is at the last
    // newline: "a\nb\n200 application/atom+xml" keeps "a\nb" as its body. The status must be
    // exactly 200 and the type is compared with its case, so 2000, 304 and Text/XML are all
    // refused.
    const std::pair<std::string, std::string> cases[] = {
        {"<feed/>\n200 text/xml; charset=UTF-8", "body:<feed/>"},
        {"a\nb\n200 application/atom+xml", "body:a\nb"},
        {"\n200 application/xml", "body:"},
        {"<feed/>\n200 Text/XML", kNotAFeed},
        {"<feed/>\n200", "Type de réponse absent"},
        {"<feed/>\n2000 text/xml", kNotAFeed},
        {"<feed/>\n304 text/xml", kNotAFeed},
        {"<feed/>\n200 text/html", kNotAFeed},
        {"<feed/>", "Réponse HTTP incomplète"},
        {"", "Réponse HTTP incomplète"},
        {"<feed/>\n200 text/xml\xff", "Réponse HTTP invalide"},
    };
    for (const auto& [output, expected] : cases) {
        const Result<std::string_view> body = feed_body_from_download(output);
        // The "body:" prefix keeps a body apart from an error message, even when the body is
        // empty.
        EXPECT_EQ(body ? "body:" + std::string(*body) : body.error().message, expected) << output;
    }
    // The order is compared too. --disable keeps curl from reading its configuration file only
    // when it comes first, and the --write-out format is the line that feed_body_from_download
    // takes apart. The bare "--" ends the options, so the address cannot be taken for one.
    const std::vector<std::string> arguments = feed_curl_arguments(kFollowedId);
    EXPECT_EQ(arguments, (std::vector<std::string>{
                             "--disable", "--silent", "--show-error", "--fail", "--proto", "=https", "--max-time", "12",
                             "--connect-timeout", "5", "--max-filesize", "1048576", "--retry", "0", "--write-out",
                             "\n%{http_code} %{content_type}", "--",
                             "https://www.youtube.com/feeds/videos.xml?channel_id=UCabcdefghijklmnopqrstuv"}));
}

// Each test passes through enter() in two settings. Outside the program folder it owns the site
// server and hands over to run_in_program_folder; inside, it attaches to that server, creates the
// library with one followed channel and runs its body. site_ is set only inside, and through it a
// test changes the answers between refreshes.
class FeedRefresh : public ::testing::Test {
protected:
    // The cases count only outside the program folder; inside they are ignored, because the server
    // already has them. A test returns at once on false, as library_ and site_ are not set then.
    bool enter(std::vector<t::SiteCase> cases) {
        if (t::in_program_folder()) {
            site_ = t::SiteServer::attach_from_environment();
            library_ = data_ / "library.sqlite";
            Result<LibraryConnection> db = open_library(library_);
            EXPECT_TRUE(db.ok());
            // The row must exist before a refresh: a channel missing from subscriptions is skipped
            // without a request.
            testing_library::exec(*db, std::string("INSERT INTO subscriptions(id,name,logo,added) VALUES('") +
                                           kFollowedId + "','Nom','',100)");
            return true;
        }
        owned_site_ = std::make_unique<t::SiteServer>(std::move(cases));
        return t::run_in_program_folder({.site = owned_site_.get()});
    }
    // Runs one job on the calling thread, without the worker. The clock reads now_ each time it is
    // called, so a test moves time by changing the member between refreshes.
    FeedRefreshResult refresh() {
        return process_feed_refresh_job(library_, {{kFollowedId, "Nom", ""}}, stop_, [this] { return now_; });
    }
    // Success becomes "ok", so one comparison covers both the outcome and its message.
    std::string refresh_message() {
        FeedRefreshResult result = refresh();
        EXPECT_EQ(result.channel_id, kFollowedId);
        return result.outcome ? std::string("ok") : result.outcome.error().message;
    }
    // Opens a separate connection for each query, so it sees only what the refresh has committed.
    // Columns come back joined with "|", as in "3|1".
    std::vector<std::string> rows(const std::string& sql) { return RawConnection(library_).rows(sql); }
    std::int64_t unseen() {
        Result<LibraryConnection> db = open_library(library_);
        return *count_unseen_subscription_items(*db);
    }

    t::TempDir data_;
    std::filesystem::path library_;
    std::unique_ptr<t::SiteServer> owned_site_, site_;
    CancelFlag stop_{false};
    // Ten minutes after the newest default entry, so a plain numbered feed lies wholly in the
    // past.
    std::int64_t now_ = kNewest + 600;
};

TEST_F(FeedRefresh, FirstRefreshAnnouncesEverythingAndLaterItemsCountAsNew) {
    std::vector<FeedEntry> first = numbered_entries(3);
    FeedEntry future;
    future.video_id = "futureVid01";
    // The clock stands at kNewest + 600, so this entry is 3000 s ahead of it.
    future.published = rfc3339(kNewest + 3600);
    first.push_back(future);
    if (!enter({feed_case(feed_document(first))})) return;

    EXPECT_EQ(refresh_message(), "ok");
    // Four entries were served, but the future one is not stored. The other three are stored as
    // announced already, so a first refresh does not present a channel's older videos as new.
    EXPECT_EQ(rows("SELECT count(*),min(announced) FROM subscription_items"), (std::vector<std::string>{"3|1"}));
    EXPECT_EQ(unseen(), 0);
    EXPECT_EQ(rows("SELECT attempted,succeeded FROM feed_checks"),
              (std::vector<std::string>{fmt::format("{0}|{0}", now_)}));
    // The baseline takes the time of the refresh, not that of the newest item, which is 600 s
    // earlier.
    EXPECT_EQ(rows("SELECT published FROM subscription_baselines"), (std::vector<std::string>{std::to_string(now_)}));

    // An hour later the item from the future has been published: it is new, and so is a fresh one.
    now_ += 2 * 3600;
    std::vector<FeedEntry> second = first;
    FeedEntry fresh;
    fresh.video_id = "freshVideo1";
    // With the clock at kNewest + 7800, the future item is 4200 s old and this one 60 s. Both lie
    // after the baseline of kNewest + 600, and both are expected as new.
    fresh.published = rfc3339(now_ - 60);
    second.insert(second.begin(), fresh);
    site_->set_cases({feed_case(feed_document(second))});
    EXPECT_EQ(refresh_message(), "ok");
    EXPECT_EQ(rows("SELECT video_id FROM subscription_items WHERE announced=0 ORDER BY video_id"),
              (std::vector<std::string>{"freshVideo1", "futureVid01"}));
    EXPECT_EQ(unseen(), 2);
    // Five different ids have been stored in all; those served twice add no second mark.
    EXPECT_EQ(rows("SELECT count(*) FROM subscription_marks"), (std::vector<std::string>{"5"}));
}

TEST_F(FeedRefresh, RefusedResponsesKeepTheCacheAndCountAsAttempts) {
    if (!enter({feed_case(feed_document(numbered_entries(2)))})) return;
    // This good refresh fills the cache that the refusals below must leave alone.
    ASSERT_EQ(refresh_message(), "ok");
    const auto cached = rows("SELECT video_id,published FROM subscription_items ORDER BY video_id");
    // curl's --fail turns the 404 into a failed download, hence kUnavailable. A 304 is below 400
    // and passes --fail, so it is the status line that refuses it.
    const std::pair<t::SiteCase, std::string> cases[] = {
        {feed_case(feed_document({}), 200, "Text/XML"), kNotAFeed},
        {feed_case(feed_document({}), 304, "text/xml"), kNotAFeed},
        {feed_case("gone", 404, "text/html"), kUnavailable},
        {feed_case(feed_document({}, "UCotherotherotherotherot"), 200, "application/atom+xml"),
         "L’identité du flux ne correspond pas à la chaîne suivie."},
        // Too long, whether the length is declared (curl stops at once) or the body comes in chunks.
        {feed_case(std::string(kFeedMaxBytes + 1, ' '), 200, "application/xml"), "Flux de chaîne trop volumineux"},
        {chunked(feed_case(std::string(kFeedMaxBytes + 1, ' '), 200, "application/xml")),
         "Flux de chaîne trop volumineux"},
    };
    for (const auto& [served, message] : cases) {
        // The clock moves before each try, so the attempted time proves that this refusal was
        // recorded and not an earlier one.
        now_ += 10;
        site_->set_cases({served});
        EXPECT_EQ(refresh_message(), message) << served.status << " " << served.content_type << " " << served.chunked;
        EXPECT_EQ(rows("SELECT attempted FROM feed_checks"), (std::vector<std::string>{std::to_string(now_)}));
    }
    EXPECT_EQ(rows("SELECT video_id,published FROM subscription_items ORDER BY video_id"), cached);
}

TEST_F(FeedRefresh, ChannelCacheIsTrimmedToItsHundredNewest) {
    if (!enter({})) return;
    for (int run = 0; run < 4; ++run) {
        // Each run starts 30 hours further back, so the four feeds share no id and no publication
        // time. Run 3 is the oldest, from kNewest - 90 h to kNewest - 119 h.
        std::vector<FeedEntry> entries = numbered_entries(30, fmt::format("r{}x", run), kNewest - run * 30 * 3600);
        site_->set_cases({feed_case(feed_document(entries))});
        now_ += 60;
        ASSERT_EQ(refresh_message(), "ok");
    }
    // Of 120 items 100 stay: the 90 of runs 0 to 2 and the ten newest of run 3, r3x00000000 to
    // r3x00000009. The marks are not trimmed with the items, so all 120 remain.
    EXPECT_EQ(rows("SELECT count(*) FROM subscription_items"), (std::vector<std::string>{"100"}));
    EXPECT_EQ(rows("SELECT count(*) FROM subscription_marks"), (std::vector<std::string>{"120"}));
    EXPECT_EQ(rows("SELECT min(video_id) FROM subscription_items WHERE video_id LIKE 'r3x%'"),
              (std::vector<std::string>{"r3x00000000"}));
    EXPECT_EQ(rows("SELECT count(*) FROM subscription_items WHERE video_id LIKE 'r3x%'"),
              (std::vector<std::string>{"10"}));
}

TEST_F(FeedRefresh, UnfollowedChannelIsDoneWithoutWrites) {
    if (!enter({feed_case(feed_document(numbered_entries(2)))})) return;
    RawConnection other(library_);
    // The channel goes before the refresh starts, and the refresh notices before it downloads: it
    // reports success, but sends no request and records no attempt.
    other.exec(std::string("DELETE FROM subscriptions WHERE id='") + kFollowedId + "'");
    EXPECT_EQ(refresh_message(), "ok");
    EXPECT_TRUE(rows("SELECT * FROM feed_checks").empty());
    EXPECT_TRUE(site_->requests().empty());
}

// The store after the download: the other connection unfollows between the worker's last test and its commit.
TEST(FeedStore, ChannelUnfollowedBeforeTheCommitIsDone) {
    t::TempDir data;
    const auto path = data / "library.sqlite";
    Result<LibraryConnection> db = open_library(path);
    ASSERT_TRUE(db.ok());
    testing_library::exec(*db, std::string("INSERT INTO subscriptions(id,name,logo) VALUES('") + kFollowedId + "','Nom','')");
    const SubscriptionRow channel{kFollowedId, "Nom", ""};
    // Parsing comes before the deletion, as in a refresh whose download has already ended.
    Result<std::vector<FeedItem>> items = parse_channel_feed(feed_document(numbered_entries(3)), channel);
    ASSERT_TRUE(items.ok());
    RawConnection other(path);
    other.exec(std::string("DELETE FROM subscriptions WHERE id='") + kFollowedId + "'");

    const Result<FeedStore> stored = store_feed_items(*db, kFollowedId, *items, kNewest + 60);
    ASSERT_TRUE(stored.ok()) << stored.error().message;
    // A channel that has gone is a normal ending, so it arrives as a value of a successful result
    // and not as an error.
    EXPECT_EQ(*stored, FeedStore::ChannelGone);
    // Counts cannot be negative, so a sum of 0 proves each of the three tables empty.
    EXPECT_EQ(other.rows("SELECT (SELECT count(*) FROM subscription_items)+(SELECT count(*) FROM videos)+"
                         "(SELECT count(*) FROM subscription_baselines)"),
              (std::vector<std::string>{"0"}));
}

TEST(FeedStore, FailureHalfwayLeavesNothing) {
    t::TempDir data;
    const auto path = data / "library.sqlite";
    Result<LibraryConnection> db = open_library(path);
    ASSERT_TRUE(db.ok());
    // Taken in list order, the first two items pass and the trigger aborts on the third.
    // RAISE(ABORT) undoes only its own statement, so the earlier inserts disappear only if the
    // store rolls its transaction back.
    testing_library::exec(*db, std::string("INSERT INTO subscriptions(id,name,logo) VALUES('") + kFollowedId +
                                   "','Nom','');INSERT INTO feed_checks(channel_id,attempted) VALUES('" + kFollowedId +
                                   "',5);CREATE TRIGGER full BEFORE INSERT ON subscription_items WHEN "
                                   "NEW.video_id='vid00000002' BEGIN SELECT RAISE(ABORT,'disque plein'); END");
    Result<std::vector<FeedItem>> items = parse_channel_feed(feed_document(numbered_entries(3)), {kFollowedId, "Nom", ""});
    const Result<FeedStore> stored = store_feed_items(*db, kFollowedId, *items, kNewest + 60);
    ASSERT_FALSE(stored.ok());
    EXPECT_EQ(stored.error().message, "contrainte de la bibliothèque non respectée (disque plein)");
    EXPECT_EQ(testing_library::rows(*db, "SELECT (SELECT count(*) FROM subscription_items)+(SELECT count(*) FROM "
                                         "subscription_marks)+(SELECT count(*) FROM subscription_baselines)"),
              (std::vector<std::string>{"0"}));
    // Both columns keep what they had: 5 from the insert above and 0, the default of succeeded. A
    // failed store does not count as a successful check.
    EXPECT_EQ(testing_library::rows(*db, "SELECT attempted,succeeded FROM feed_checks"),
              (std::vector<std::string>{"5|0"}));
}

TEST_F(FeedRefresh, ReleasingTheWorkerCancelsTheDownload) {
    // The server holds its answer for a minute; curl would end by itself after its 12 s time limit.
    t::SiteCase slow = feed_case(feed_document(numbered_entries(1)));
    slow.delay_ms = 60000;
    if (!enter({slow})) return;
    // The worker's clock reads now_, so the test leaves that member alone while the worker lives.
    auto worker = FeedRefreshWorker::start(library_, [this] { return now_; });
    ASSERT_TRUE(worker.ok());
    ASSERT_EQ((*worker)->jobs().try_send(FeedRefreshJob{{kFollowedId, "Nom", ""}}), SendOutcome::Sent);
    // curl is waiting for the answer once the server has the request.
    const auto deadline = std::chrono::steady_clock::now() + t::kPromptly;
    // Without this wait the release could come before curl has started and would cancel no
    // download. The deadline keeps the loop from running forever if no request arrives.
    while (site_->requests().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(site_->requests().size(), 1u);
    EXPECT_EQ(site_->requests()[0].path, kFeedPath);
    const auto begin = std::chrono::steady_clock::now();
    // This resets the pointer held in the Result and so destroys the worker; the time measured is
    // that of its shutdown.
    worker->reset();
    // Half of curl's own limit: a release that waited for curl would take all of it.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 6s);
    // The attempt left its row, but a cancelled download is not recorded as a success.
    EXPECT_EQ(rows("SELECT succeeded FROM feed_checks"), std::vector<std::string>{"0"});
}

TEST(FeedWorker, StopWhileIdleEnds) {
    t::TempDir data;
    auto worker = FeedRefreshWorker::start(data / "library.sqlite");
    ASSERT_TRUE(worker.ok());
    std::this_thread::sleep_for(50ms);  // most likely inside its wait for a job; a stop before it ends at once too
    const auto begin = std::chrono::steady_clock::now();
    // No job was ever sent, so there is no download to cancel: the release itself has to end the
    // wait for one.
    worker->reset();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, t::kPromptly);
}

}  // namespace
