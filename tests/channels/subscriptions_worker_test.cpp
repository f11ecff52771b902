// The channel workers against real child processes: the stub yt-dlp behind the engine store of a test program
// folder (rules keyed on the listing addresses), and Debian's own engine for the reduced argument list.
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "channels/live_check.h"
#include "channels/subscriptions_worker.h"
#include "fixtures/fixtures.h"

namespace {

using namespace brisquelle;
using namespace std::chrono_literals;
using json = nlohmann::json;
namespace t = brisquelle::testing;
namespace request = subscription_request;
namespace reply = subscription_reply;

// Both ids are "UC" followed by 22 characters, a shape the workers accept; "UCshort" stands in the
// tests for one they refuse.
constexpr const char* kChannel = "UCabcdefghijklmnopqrstuv";
constexpr const char* kOther = "UCzyxwvutsrqponmlkjihgfe";
// The exact argument lists compared below end with this address.
const std::string kVideosTab = std::string("https://www.youtube.com/channel/") + kChannel + "/videos";

// Builds the JSON the stub prints for a channel. "channel_id" and "id" hold the same value because
// a reply where they differ is refused. With entries = 0 the "entries" key is still present as an
// empty array, which differs from a listing that lacks the key.
std::string listing(const std::string& channel_id, int entries, const std::string& name = "Nom") {
    json root = {{"channel_id", channel_id}, {"id", channel_id}, {"channel", name}, {"entries", json::array()}};
    for (int i = 0; i < entries; ++i) {
        // Padding to eight digits gives eleven characters, the length of a YouTube video id: i = 7
        // becomes vid00000007.
        root["entries"].push_back({{"id", fmt::format("vid{:08}", i)}, {"title", fmt::format("Vidéo {}", i)}});
    }
    return root.dump();
}

// Whether a process whose command line names `path` is running.
bool process_running(const std::string& path) {
    // Entries such as /proc/meminfo have no cmdline file below them: the open fails, the text
    // stays empty and nothing matches.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        // A process that ends between the open and the read fails the read. The stream's copy takes that as the
        // end of the text, where a stream iterator would throw it.
        std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
        std::ostringstream words;
        words << cmdline.rdbuf();
        // cmdline separates the arguments with NUL bytes. The search covers the whole std::string,
        // NULs included, so the path is also found in a later argument, for instance behind an
        // interpreter.
        if (words.str().find(path) != std::string::npos && entry.path().filename() != std::to_string(::getpid()))
            return true;
    }
    return false;
}

class ChannelWorkers : public ::testing::Test {
protected:
    // Callers return at once on false, so the rest of a test body relies on the prepared folder.
    // Both environment variables point below the fixture's temporary folder, which keeps the
    // user's own data out of the run. The default version is one that gets the legacy handler pair
    // in its arguments.
    bool enter(std::vector<t::StubRule> rules, std::string version = "2025.01.15") {
        t::ProgramFolderSetup setup;
        setup.stub_engine = true;
        setup.stub_rules = std::move(rules);
        setup.stub_version = std::move(version);
        return t::run_in_program_folder(
            setup, {"APPDATA=" + (data_ / "roaming").string(), "LOCALAPPDATA=" + (data_ / "local").string()});
    }
    // Tests compare this count before and after a request to tell how many engine processes it
    // started.
    std::size_t runs() const { return t::stub_runs_in_child().size(); }
    // Runs a request on the test's own thread, without a worker or queue. The reply is a variant:
    // std::get throws, and so fails the test, if the reply is of another kind than the request
    // calls for.
    SubscriptionReply run(const SubscriptionRequest& r) { return run_subscription_request(r, never_, data_ / "logos"); }

    t::TempDir data_;
    const CancelFlag never_{false};
};

// A page holds 12 videos but asks the engine for 13 entries: the extra one is not shown and just
// proves that another page follows.
TEST_F(ChannelWorkers, ChannelPagesOfTwelveWithTheirNextStart) {
    // The space after each number is part of the key. Without it, "--playlist-start 1" would also
    // match the run that starts at 13.
    if (!enter({{.when = "--playlist-start 13 ", .stdout_bytes = listing(kChannel, 12)},
                {.when = "--playlist-start 1 ", .stdout_bytes = listing(kChannel, 13)},
                {.when = "--playlist-start 25 ", .stdout_bytes = R"({"channel_id":"UCabcdefghijklmnopqrstuv"})"}}))
        return;
    const SubscriptionRow channel{kChannel, "Nom", ""};
    // Starts count from one. Thirteen entries come back for 1 to 13, so 12 are kept and the next
    // page starts at 13.
    auto first = std::get<reply::ChannelPage>(run(request::ChannelPage{channel, 7, 1}));
    ASSERT_TRUE(first.outcome.ok()) << first.outcome.error().message;
    // The generation comes back unchanged, so a receiver can tell which request a reply belongs
    // to.
    EXPECT_EQ(first.generation, 7u);
    EXPECT_EQ(first.channel_id, kChannel);
    EXPECT_EQ(first.outcome->videos.size(), 12u);
    EXPECT_EQ(first.outcome->next_start, 13u);
    // The listing's entries carry no channel id of their own; the page fills in the channel's.
    EXPECT_EQ(first.outcome->videos[11].channel_id, kChannel);
    // The comparison covers order as well as content. The "--" has to stand right before the
    // address, so that the address cannot be read as an option.
    const std::vector<std::string> arguments = {
        "--ignore-config", "--no-cache-dir", "--skip-download", "--flat-playlist", "--dump-single-json",
        "--use-extractors", "youtube:tab,youtube", "--playlist-start", "1", "--playlist-end", "13",
        "--socket-timeout", "8", "--retries", "0", "--extractor-retries", "0", "--compat-options",
        "prefer-legacy-http-handler", "--", kVideosTab};
    EXPECT_EQ(t::stub_runs_in_child().back(), arguments);

    // Exactly 12 entries arrive where 13 were asked for, so there is no next start.
    auto second = std::get<reply::ChannelPage>(run(request::ChannelPage{channel, 7, 13}));
    EXPECT_EQ(second.outcome->videos.size(), 12u);
    EXPECT_FALSE(second.outcome->next_start.has_value());
    // The answer for start 25 has no "entries" key, which is an error and not an empty last page.
    auto missing = std::get<reply::ChannelPage>(run(request::ChannelPage{channel, 7, 25}));
    EXPECT_EQ(missing.outcome.error().message, "Liste des vidéos absente");

    const std::size_t before = runs();
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // The page's end is its start + 12, as 1 gives 13. For max - 11 that sum is max + 1, which
    // would wrap to 0. Start 0 is refused because the first entry is number 1.
    const std::pair<request::ChannelPage, const char*> refused[] = {
        {{channel, 1, 0}, "Page de chaîne invalide."},
        {{{"UCshort", "", ""}, 1, 1}, "Page de chaîne invalide."},
        {{channel, 1, max - 11}, "Page hors limites"},
    };
    for (const auto& [page, message] : refused) {
        EXPECT_EQ(std::get<reply::ChannelPage>(run(page)).outcome.error().message, message);
    }
    // The refusals come before an engine process is started.
    EXPECT_EQ(runs(), before);
}

TEST_F(ChannelWorkers, FollowsCheckTheIdentity) {
    const std::string watch_page =
        json{{"id", "dQw4w9WgXcQ"}, {"channel_id", kChannel}, {"channel", "Nom"}}.dump();
    // The "@double" answer names two different channels, and the answer for aaaaaaaaaaa carries
    // another video's id; both must be refused. The last rule gives the channel a name that
    // differs from the watch page's, which shows where a name was taken from.
    if (!enter({{.when = "youtube.com/@nom", .stdout_bytes = listing(kChannel, 1)},
                {.when = "youtube.com/@double",
                 .stdout_bytes = json{{"channel_id", kChannel}, {"id", kOther}}.dump()},
                {.when = "watch?v=dQw4w9WgXcQ", .stdout_bytes = watch_page},
                {.when = "watch?v=aaaaaaaaaaa", .stdout_bytes = json{{"id", "bbbbbbbbbbb"}, {"channel_id", kChannel}}.dump()},
                {.when = std::string("channel/") + kChannel, .stdout_bytes = listing(kChannel, 1, "Nom officiel")}}))
        return;
    auto follow = std::get<reply::Follow>(run(request::FollowAddress{{"https://www.youtube.com/@nom"}}));
    ASSERT_TRUE(follow.outcome.ok()) << follow.outcome.error().message;
    EXPECT_EQ(follow.outcome->identity, (ChannelIdentity{kChannel, "Nom", ""}));
    EXPECT_FALSE(follow.outcome->video_id.has_value());
    // One entry is enough to learn who the channel is, hence the end at 1 and no start.
    EXPECT_EQ(t::stub_runs_in_child().back(),
              (std::vector<std::string>{"--ignore-config", "--no-cache-dir", "--skip-download", "--flat-playlist",
                                        "--dump-single-json", "--use-extractors", "youtube:tab,youtube",
                                        "--playlist-end", "1", "--socket-timeout", "8", "--retries", "0",
                                        "--extractor-retries", "0", "--compat-options",
                                        "prefer-legacy-http-handler", "--", "https://www.youtube.com/@nom"}));

    EXPECT_EQ(std::get<reply::Follow>(run(request::FollowAddress{{"https://www.youtube.com/@double"}}))
                  .outcome.error()
                  .message,
              "Identifiants de chaîne contradictoires : réponse refusée.");

    // A video without its channel id: the watch page first, then the channel itself.
    VideoEntry video;
    video.id = "dQw4w9WgXcQ";
    const std::size_t before = runs();
    auto from_video = std::get<reply::Follow>(run(request::FollowVideoChannel{video}));
    ASSERT_TRUE(from_video.outcome.ok()) << from_video.outcome.error().message;
    // The watch page says "Nom"; the name kept is the one from the channel's own listing.
    EXPECT_EQ(from_video.outcome->identity.name, "Nom officiel");
    EXPECT_EQ(from_video.outcome->video_id, "dQw4w9WgXcQ");
    const auto all = t::stub_runs_in_child();
    // Stops the test before the two indexed reads below if a run is absent.
    ASSERT_EQ(all.size(), before + 2);
    EXPECT_EQ(all[before].back(), "https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    EXPECT_EQ(all[before + 1].back(), std::string("https://www.youtube.com/channel/") + kChannel);

    video.channel_id = kChannel;  // known channel: one listing only
    EXPECT_TRUE(std::get<reply::Follow>(run(request::FollowVideoChannel{video})).outcome.ok());
    // Two runs for the first request and one for this one: a known channel id skips the watch
    // page.
    EXPECT_EQ(runs(), before + 3);

    // Clearing the entry drops the channel id set above. With it the watch page would be skipped
    // and its wrong video id would go unnoticed.
    video = VideoEntry{};
    video.id = "aaaaaaaaaaa";
    EXPECT_EQ(std::get<reply::Follow>(run(request::FollowVideoChannel{video})).outcome.error().message,
              "Les métadonnées ne permettent pas d’identifier avec certitude la chaîne de cette vidéo. Aucun "
              "abonnement créé.");
    video.id = "bad";
    EXPECT_EQ(std::get<reply::Follow>(run(request::FollowVideoChannel{video})).outcome.error().message,
              "Identifiant de vidéo invalide.");

    // The request carries the old name; the reply brings the one the listing gives now.
    auto renamed = std::get<reply::ChannelMetadata>(run(request::RefreshChannel{{kChannel, "Ancien", ""}}));
    EXPECT_EQ(renamed.outcome->name, "Nom officiel");
}

// Version 2023.03.04 must not be given "--compat-options prefer-legacy-http-handler". This call
// also ends at 12 and not 13, since it does not look for a following page.
TEST_F(ChannelWorkers, OlderEngineGetsTheListWithoutTheHandlerPair) {
    if (!enter({{.when = "channel/", .stdout_bytes = listing(kChannel, 3)}}, "2023.03.04")) return;
    const Result<std::vector<VideoEntry>> videos = fetch_channel_latest_videos(kChannel, &never_);
    ASSERT_TRUE(videos.ok()) << videos.error().message;
    EXPECT_EQ(videos->size(), 3u);
    EXPECT_EQ(t::stub_runs_in_child().back(),
              (std::vector<std::string>{"--ignore-config", "--no-cache-dir", "--skip-download", "--flat-playlist",
                                        "--dump-single-json", "--use-extractors", "youtube:tab,youtube",
                                        "--playlist-end", "12", "--socket-timeout", "8", "--retries", "0",
                                        "--extractor-retries", "0", "--", kVideosTab}));
    EXPECT_EQ(fetch_channel_latest_videos("UCshort", &never_).error().message, "Identifiant de chaîne invalide.");
}

TEST(DebianEngine, ReducedListingGetsPastOptionParsing) {
    if (!std::filesystem::exists("/usr/bin/yt-dlp")) GTEST_SKIP() << "no system yt-dlp";
    const t::CommandResult version = t::run_command({"/usr/bin/yt-dlp", "--version"});
    // Keeps the first line of the output. Without a line break, find gives npos and substr keeps
    // the whole text.
    if (engine_takes_legacy_handler_option(version.out.substr(0, version.out.find('\n')))) {
        GTEST_SKIP() << "the system engine is newer than the networking rewrite";
    }
    // No start, an end of 1, and false to leave the handler pair out.
    std::vector<std::string> argv = channel_listing_arguments(kVideosTab, std::nullopt, 1, false);
    // The built list holds arguments alone, so the program goes in front. The proxy words follow
    // it directly and thus stay ahead of the "--".
    argv.insert(argv.begin(), "/usr/bin/yt-dlp");
    argv.insert(argv.begin() + 1, "--proxy");  // nothing leaves the machine
    argv.insert(argv.begin() + 2, "http://127.0.0.1:9");
    const t::CommandResult offline = t::run_command(argv, {}, 60s);
    EXPECT_NE(offline.exit_code, 2) << offline.err;  // 2: the option parser refused the list
    EXPECT_EQ(offline.err.find("no such option"), std::string::npos) << offline.err;

    // The counter-check: with the pair added, the same engine must exit with 2, which shows that
    // the code tested above does reveal a refused option. Two places before the end is just ahead
    // of "--" and the address; after "--" the words would be taken as addresses.
    argv.insert(argv.end() - 2, {"--compat-options", "prefer-legacy-http-handler"});
    EXPECT_EQ(t::run_command(argv, {}, 60s).exit_code, 2);
}

TEST_F(ChannelWorkers, NinthQueuedRequestIsRefused) {
    SubscriptionRequestQueue queue(kSubscriptionRequestCapacity);
    // Nothing takes requests out of this queue, so eight fill it.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(submit_subscription_request(queue, request::FetchLogo{}).ok());
    EXPECT_EQ(submit_subscription_request(queue, request::FetchLogo{}).error().message,
              "Trop de demandes d’abonnement. Patientez puis réessayez.");
    // The refused request has pushed out none of the waiting ones.
    EXPECT_EQ(queue.size(), 8u);
}

// The child would sleep a minute; the listing's own time limit would end it after 35 s.
TEST_F(ChannelWorkers, ReleasingTheWorkerKillsTheRunningChildAndJoinsQuickly) {
    if (!enter({{.when = "@slow", .stdout_bytes = listing(kChannel, 1), .sleep_ms = 60000}})) return;
    auto worker = SubscriptionsWorker::start(data_ / "logos");
    ASSERT_TRUE(worker.ok()) << worker.error().message;
    ASSERT_TRUE((*worker)->submit(request::FollowAddress{{"https://www.youtube.com/@slow"}}).ok());
    // The stub records the listing's run first, then sleeps inside it.
    const std::string stub = (std::filesystem::path(getenv("BRISQUELLE_TEST_STUB_DIR")) / "yt-dlp").string();
    // Counts the runs that have "@slow" in one of their words, so another run of the stub, such as
    // a version query, does not end the wait.
    const auto listing_runs = [&] {
        const auto runs = t::stub_runs_in_child();
        return std::count_if(runs.begin(), runs.end(), [](const std::vector<std::string>& run) {
            return std::any_of(run.begin(), run.end(),
                               [](const std::string& word) { return word.find("@slow") != std::string::npos; });
        });
    };
    const auto deadline = std::chrono::steady_clock::now() + t::kPromptly;
    // Waits for both signs, the recorded run and the live process. Releasing the worker earlier
    // could test one that has no child yet.
    while (!(listing_runs() == 1 && process_running(stub)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(listing_runs(), 1);
    ASSERT_TRUE(process_running(stub));
    const auto begin = std::chrono::steady_clock::now();
    // Destroys the worker on this thread, so the time measured includes stopping the child and
    // joining the thread.
    worker->reset();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, t::kPromptly);
    // Checked once, without waiting: the child must have ended by the time reset returns.
    EXPECT_FALSE(process_running(stub));
}

TEST_F(ChannelWorkers, WorkerAnswersInOrderOfArrival) {
    if (!enter({{.when = "@nom", .stdout_bytes = listing(kChannel, 1)}})) return;
    auto worker = SubscriptionsWorker::start(data_ / "logos");
    ASSERT_TRUE(worker.ok());
    ASSERT_TRUE((*worker)->submit(request::FollowAddress{{"https://www.youtube.com/@nom"}}).ok());
    // This request fails without an engine run while the first needs one, so a worker that did not
    // keep the order could answer it first.
    ASSERT_TRUE((*worker)->submit(request::LatestVideos{{"UCshort", "", ""}, 3}).ok());
    std::vector<SubscriptionReply> replies;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (replies.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        // An empty answer after 100 ms lets the loop look at its deadline again.
        if (auto answer = (*worker)->replies().receive_for(100ms)) replies.push_back(std::move(*answer));
    }
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_TRUE(std::get<reply::Follow>(replies[0]).outcome.ok());
    const auto& latest = std::get<reply::LatestVideos>(replies[1]);
    // A failed reply carries its generation too.
    EXPECT_EQ(latest.generation, 3u);
    EXPECT_EQ(latest.outcome.error().message, "Identifiant de chaîne invalide.");
}

TEST_F(ChannelWorkers, LiveCheckKeepsTheLiveEntriesOfEachChannel) {
    // One live entry, one past stream and the live entry again: a single video must remain.
    json streams = {{"channel_id", kChannel},
                    {"channel", "Nom"},
                    {"entries", json::array({{{"id", "liveVideo01"}, {"live_status", "is_live"}, {"duration", 30}},
                                             {{"id", "pastVideo01"}, {"live_status", "was_live"}},
                                             {{"id", "liveVideo01"}, {"live_status", "is_live"}}})}};
    // No "entries" key, which makes this channel's check fail.
    json other = {{"channel_id", kOther}, {"id", kOther}};
    if (!enter({{.when = std::string(kChannel) + "/streams", .stdout_bytes = streams.dump()},
                {.when = std::string(kOther) + "/streams", .stdout_bytes = other.dump()}}))
        return;
    auto worker = LiveCheckWorker::start();
    ASSERT_TRUE(worker.ok());
    // The invalid channel stands in the middle, to show that its failure does not stop the check
    // of the one after it.
    ASSERT_EQ((*worker)->jobs().try_send(
                  LiveCheckJob{{{kChannel, "Nom", ""}, {"UCshort", "", ""}, {kOther, "Autre", ""}}}),
              SendOutcome::Sent);
    std::vector<LiveCheckResult> results;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (results.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        if (auto result = (*worker)->results().receive_for(100ms)) results.push_back(std::move(*result));
    }
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].channel_id, kChannel);
    ASSERT_TRUE(results[0].outcome.ok()) << results[0].outcome.error().message;
    ASSERT_EQ(results[0].outcome->size(), 1u);
    EXPECT_EQ(results[0].outcome->at(0).id, "liveVideo01");
    // The listing gives 30 as duration, but a live entry keeps none.
    EXPECT_EQ(results[0].outcome->at(0).duration, "");
    EXPECT_EQ(results[0].outcome->at(0).channel_id, kChannel);
    EXPECT_EQ(results[1].outcome.error().message, "Identifiant de chaîne invalide.");
    EXPECT_EQ(results[2].outcome.error().message, "Liste des directs absente");
    // Counted from zero, word 8 is the value after "--playlist-end" in a list without a start.
    EXPECT_EQ(t::stub_runs_in_child().back()[8], "32");
}

}  // namespace
