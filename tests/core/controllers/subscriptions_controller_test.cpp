// The subscriptions page controller on a real library file and a real MainWindow; the test plays the
// "subscriptions" worker on the two queues.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "../../library/library_support.h"
#include "core/controllers/subscriptions_page.h"
#include "grid_support.h"
#include "core/main_window/main_window.h"
#include "fixtures/fixtures.h"
#include "fixtures/warning_guard.h"

namespace {

using namespace brisquelle;
namespace t = brisquelle::testing;
namespace request = subscription_request;
namespace reply = subscription_reply;
using testing_library::RawConnection;

// Calls the subscriptions page functions as the window would and checks what they send, store and
// show. An action puts a request in requests_, the test answers in replies_, and tick() applies
// the answer. A change to the library takes one more step: the page hands it to the writer, and
// the test passes writer_.next() to the matching apply function, which completes it in the window.
// Replies about videos carry the generation of the page opening they belong to, so the tests copy
// it from the request they took out.
const std::string kOne = "UCaaaaaaaaaaaaaaaaaaaaaa";
// Both ids have the form that the page accepts; a follow answered with "UCshort" is refused below.
const std::string kTwo = "UCbbbbbbbbbbbbbbbbbbbbbb";

// Without a channel id the page has to find the channel elsewhere: in the video_channels table or
// by asking the worker.
VideoEntry video(const std::string& id, const std::string& channel_id = {}) {
    VideoEntry entry;
    entry.id = id;
    entry.title = "Titre " + id;
    entry.channel = "Chaîne";
    entry.channel_id = channel_id;
    return entry;
}

// The order of the members matters: the connection and the writer need dir_, state_ takes the two
// queues, and grid_ is built over the window and the library.
class SubscriptionsControl : public ::testing::Test {
protected:
    SubscriptionsControl() : library_(std::move(open_library(dir_ / "library.sqlite")).value()) {
        t::install_warning_guard();
    }

    // Built anew for each call, so a current_ set in the middle of a test is seen by the next one.
    // With no current video the page gets a null pointer.
    SubscriptionsContext page() {
        return SubscriptionsContext{state_, window_, library_, writer_.handle(), grid_.grid(),
                                    current_ ? &*current_ : nullptr};
    }
    // One pass takes one waiting follow reply: when two are queued, the second shows its text only
    // after a second tick.
    void tick() { update_subscriptions_page(page()); }
    // Goes straight to the library, past the page and its writer, so it causes no request and no
    // status text. The values stand between SQL quotes as they are and must not contain an
    // apostrophe.
    void follow(const std::string& id, const std::string& name, std::int64_t added, const std::string& logo = "") {
        testing_library::exec(library_, fmt::format("INSERT INTO subscriptions(id,name,logo,added) VALUES('{}','{}','{}',{})",
                                                    id, name, logo, added));
    }
    // Takes out all that was sent since the last call. A size of 1 therefore also proves that the
    // calls in between sent nothing more.
    std::vector<SubscriptionRequest> drain() {
        std::vector<SubscriptionRequest> sent;
        while (auto next = requests_.try_receive()) sent.push_back(std::move(*next));
        return sent;
    }
    std::string status() const { return window_.subscriptions_status_text().toStdString(); }
    std::vector<std::string> rows(const std::string& sql) { return testing_library::rows(library_, sql); }

    t::TempDir dir_;
    LibraryConnection library_;
    // Carries out the page's changes on the same library file; library_ then reads them back.
    testing_library::WriterUnderTest writer_{dir_ / "library.sqlite"};
    SubscriptionRequestQueue requests_{kSubscriptionRequestCapacity};
    SubscriptionReplyQueue replies_{kSubscriptionReplyCapacity};
    SubscriptionsPageState state_{requests_, replies_};
    MainWindow window_;
    t::GridUnderTest grid_{window_, library_};
    std::optional<VideoEntry> current_;
};

TEST_F(SubscriptionsControl, FollowFormStoresTheChannelOnce) {
    // Keeps the logo pass from adding its own requests, which would upset the counts of sent
    // requests below.
    state_.logo_pass_pending = false;
    // Plain http is refused before anything is sent.
    on_follow_channel_submitted(page(), "http://www.youtube.com/@nom");
    EXPECT_EQ(status(), "Adresse de chaîne invalide : utilisez https://www.youtube.com/@nom, /channel/UC…, /c/nom ou "
                        "/user/nom.");
    EXPECT_EQ(requests_.size(), 0u);

    on_follow_channel_submitted(page(), " https://m.youtube.com/@nom/videos ");
    EXPECT_EQ(status(), "Identification exacte de la chaîne…");
    EXPECT_TRUE(window_.follow_busy());
    on_follow_channel_submitted(page(), "https://www.youtube.com/@autre");  // in flight: nothing at all
    std::vector<SubscriptionRequest> sent = drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<request::FollowAddress>(sent[0]).address.url, "https://www.youtube.com/@nom");

    const ChannelIdentity identity{kOne, "nom", "https://yt3.ggpht.com/logo"};
    // A follow by address comes from no video, hence the empty second field; the video_channels
    // table must stay empty.
    replies_.try_send(reply::Follow{FollowedChannel{identity, std::nullopt}});
    tick();
    EXPECT_TRUE(window_.follow_busy());  // until the writer has stored it
    // The outcome of the write ends the follow: only now does the form become free and the channel
    // appear in the list.
    apply_follow_written(page(), writer_.next());
    EXPECT_EQ(status(), "nom : abonnement enregistré sur cet appareil.");
    EXPECT_FALSE(window_.follow_busy());
    ASSERT_EQ(window_.followed_channels()->rows().size(), 1u);
    // Taken from the name "nom" in upper case. It stands in for the picture, because a stored logo
    // address is not yet a loaded logo.
    EXPECT_EQ(window_.followed_channels()->rows()[0].initial, QStringLiteral("N"));
    EXPECT_FALSE(window_.followed_channels()->rows()[0].has_logo);
    EXPECT_TRUE(rows("SELECT * FROM video_channels").empty());

    // Again, with no logo this time: the name changes, the stored logo stays.
    replies_.try_send(reply::Follow{FollowedChannel{{kOne, "Nom", ""}, "dQw4w9WgXcQ"}});
    tick();
    apply_follow_written(page(), writer_.next());
    EXPECT_EQ(status(), "Nom : chaîne déjà suivie.");
    // An empty logo in the answer does not overwrite the stored address, while the new name does
    // replace the old one.
    EXPECT_EQ(rows("SELECT name,logo FROM subscriptions"), std::vector<std::string>{"Nom|https://yt3.ggpht.com/logo"});
    // This follow named a video, so its channel is now remembered for later look-ups.
    EXPECT_EQ(rows("SELECT * FROM video_channels"), std::vector<std::string>{"dQw4w9WgXcQ|" + kOne});

    // This id is refused when the reply is applied: the text comes from the tick itself, with no
    // outcome from the writer.
    replies_.try_send(reply::Follow{FollowedChannel{{"UCshort", "X", ""}, std::nullopt}});
    replies_.try_send(reply::Follow{error("Chargement annulé.")});
    tick();
    EXPECT_EQ(status(), "Abonnement impossible : Identifiant stable de chaîne invalide.");
    tick();
    EXPECT_EQ(status(), "Abonnement impossible : Chargement annulé.");
    EXPECT_EQ(rows("SELECT count(*) FROM subscriptions"), std::vector<std::string>{"1"});
}

TEST_F(SubscriptionsControl, ToggleUnfollowsAKnownChannelAndFollowsAnUnknownOne) {
    follow(kOne, "Un", 100);
    // The first row ties mappedVid01 to the channel. The item, mark and baseline rows are there
    // for the unfollow to delete.
    testing_library::exec(library_, "INSERT INTO video_channels VALUES('mappedVid01','" + kOne + "');"
                                    "INSERT INTO videos VALUES('itemVideo01','T','Un','t');"
                                    "INSERT INTO subscription_items VALUES('itemVideo01','" + kOne + "',5,5,0,0);"
                                    "INSERT INTO subscription_marks VALUES('itemVideo01','" + kOne + "',0,0);"
                                    "INSERT INTO subscription_baselines VALUES('" + kOne + "',5)");
    // The entry itself has no channel id, so the page can know the channel only through
    // video_channels.
    current_ = video("mappedVid01");
    grid_.grid().show({video("mappedVid01"), video("otherVid001")});
    reload_subscriptions_list(page());
    EXPECT_TRUE(window_.current_channel_subscribed());
    EXPECT_TRUE(window_.video_list()->rows()[0].subscribed);

    // Shown at once, before the writer has stored it.
    on_toggle_watch_channel(page());
    EXPECT_EQ(status(), "Abonnement supprimé ; lecture inchangée.");
    EXPECT_FALSE(window_.current_channel_subscribed());
    EXPECT_FALSE(window_.video_list()->rows()[0].subscribed);
    EXPECT_TRUE(window_.followed_channels()->rows().empty());
    // The outcome of the write must not bring back what the page has already taken away.
    apply_unfollow_written(page(), writer_.next());
    EXPECT_FALSE(window_.current_channel_subscribed());
    EXPECT_TRUE(window_.followed_channels()->rows().empty());
    // Counts cannot be negative, so a sum of 0 proves all three tables empty.
    EXPECT_EQ(rows("SELECT (SELECT count(*) FROM subscription_items)+(SELECT count(*) FROM subscription_marks)+"
                   "(SELECT count(*) FROM subscription_baselines)"),
              std::vector<std::string>{"0"});
    // Which channel a video belongs to is not part of the subscription, so the unfollow leaves it
    // stored.
    EXPECT_EQ(rows("SELECT count(*) FROM video_channels"), std::vector<std::string>{"1"});

    // Row 1 is otherVid001, whose channel is not known: the worker must identify it before it can
    // be followed.
    on_toggle_result_channel(page(), 1);
    on_toggle_result_channel(page(), 1);  // a follow is in flight: nothing more
    EXPECT_EQ(status(), "Identification de la chaîne de cette vidéo…");
    std::vector<SubscriptionRequest> sent = drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<request::FollowVideoChannel>(sent[0]).video.id, "otherVid001");
    EXPECT_EQ(std::get<request::FollowVideoChannel>(sent[0]).video.channel_id, "");
    // The grid has rows 0 and 1 only. An index past them gives a message and no request.
    on_toggle_result_channel(page(), 2);
    EXPECT_EQ(status(), "Cette vidéo n’est plus dans les résultats. Relancez la recherche.");

    on_unsubscribe_channel(page(), kTwo);  // not followed: the same words
    EXPECT_EQ(status(), "Abonnement supprimé ; lecture inchangée.");
}

TEST_F(SubscriptionsControl, AllChannelsPageCountsTheFailingChannel) {
    follow(kOne, "Un", 100);
    follow(kTwo, "Deux", 200);
    state_.logo_pass_pending = false;
    // No channel id means all followed channels, read one at a time with the latest follow first:
    // kTwo was added at 200, kOne at 100.
    open_subscription_videos_page(page(), std::nullopt);
    EXPECT_EQ(window_.current_page(), QStringLiteral("Vidéos des abonnements"));
    EXPECT_TRUE(window_.subscriptions_busy());
    std::vector<SubscriptionRequest> sent = drain();
    ASSERT_EQ(sent.size(), 1u);
    const request::LatestVideos first = std::get<request::LatestVideos>(sent[0]);
    EXPECT_EQ(first.channel.id, kTwo);
    // Three videos, but aaaaaaaaaaa comes twice, so two remain in the grid.
    replies_.try_send(reply::LatestVideos{first.generation, kTwo,
                                          std::vector<VideoEntry>{video("aaaaaaaaaaa", kTwo), video("bbbbbbbbbbb", kTwo),
                                                                  video("aaaaaaaaaaa", kTwo)}});
    tick();
    sent = drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<request::LatestVideos>(sent[0]).channel.id, kOne);
    // The same generation fits both channels, as both requests belong to one opening of the page.
    replies_.try_send(reply::LatestVideos{first.generation, kOne, error("Chargement annulé.")});
    tick();
    // The failing channel counts among the 2 consulted and also as the 1 unavailable, and the
    // videos already found stay.
    EXPECT_EQ(window_.status_text(), QStringLiteral("2 vidéos · 2 chaînes consultées · 1 indisponibles. Publications "
                                                    "récentes par chaîne, sans recommandations."));
    EXPECT_EQ(status(), "Chaîne " + kOne + " indisponible : Chargement annulé.");
    EXPECT_FALSE(window_.subscriptions_busy());
    EXPECT_EQ(grid_.grid().entries().size(), 2u);
    EXPECT_EQ(window_.video_list()->rows().size(), 2u);
}

TEST_F(SubscriptionsControl, OneChannelPagesAndTheirRetry) {
    follow(kOne, "Un", 100);
    state_.logo_pass_pending = false;
    // Neither the entry nor video_channels names a channel, so the page stays where it was.
    open_channel_of_video(page(), video("noChannel01"));  // unknown channel: nothing opens
    EXPECT_EQ(window_.current_page(), QStringLiteral("Accueil"));
    open_channel_of_video(page(), video("aaaaaaaaaaa", kOne));
    EXPECT_EQ(window_.channel_videos_title(), QStringLiteral("Un"));
    EXPECT_TRUE(window_.channel_videos_loading());
    auto sent = drain();
    const auto page1 = std::get<request::ChannelPage>(sent.at(0));
    // Positions in a channel's list start at 1, not at 0.
    EXPECT_EQ(page1.start, 1u);
    // The worker's message ends as a sentence before the one that follows it, without a second full stop.
    const std::pair<const char*, const char*> failures[] = {
        {"Chargement annulé.", "Chargement impossible : Chargement annulé. Les vidéos déjà affichées sont conservées."},
        {"Liste des vidéos absente",
         "Chargement impossible : Liste des vidéos absente. Les vidéos déjà affichées sont conservées."},
    };
    for (const auto& [message, shown] : failures) {
        replies_.try_send(reply::ChannelPage{page1.generation, 1, kOne, error(message)});
        tick();
        EXPECT_EQ(status(), shown);
        // A failure keeps the button for more videos, which here asks for the failed first page
        // again.
        EXPECT_TRUE(window_.channel_videos_has_more());
    }

    on_load_more_channel_videos(page());
    on_load_more_channel_videos(page());  // the page is still loading
    sent = drain();
    ASSERT_EQ(sent.size(), 1u);
    std::vector<VideoEntry> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back(video(fmt::format("page{:07}", i), kOne));
    // 13 is where the next page starts: position 1 plus the 12 videos received. Having such a
    // position is what keeps more videos on offer.
    replies_.try_send(reply::ChannelPage{page1.generation, 1, kOne, ChannelPageVideos{13, twelve}});
    tick();
    EXPECT_EQ(window_.status_text(), QStringLiteral("12 vidéos · les plus récentes en premier."));
    EXPECT_TRUE(window_.channel_videos_has_more());
    EXPECT_EQ(window_.video_list()->rows().size(), 12u);

    // Opened again for all channels while that page request runs: its reply is stale and moves the new queue on.
    on_load_more_channel_videos(page());
    drain();
    open_subscription_videos_page(page(), std::nullopt);
    // Nothing is sent yet: the channel page request still has no reply, and the new queue waits
    // for it.
    EXPECT_EQ(requests_.size(), 0u);
    // It carries the generation of the earlier opening, so its twelve videos are dropped. It must
    // still free the worker's turn, or the queue for all channels would never start.
    replies_.try_send(reply::ChannelPage{page1.generation, 13, kOne, ChannelPageVideos{std::nullopt, twelve}});
    tick();
    EXPECT_TRUE(window_.video_list()->rows().empty());
    sent = drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<request::LatestVideos>(sent[0]));
}

// The next page of a channel adds only its new videos, at the end of both the grid's entries and its rows.
TEST_F(SubscriptionsControl, NextChannelPageAddsItsNewVideosToTheGrid) {
    follow(kOne, "Un", 100);
    state_.logo_pass_pending = false;
    on_view_channel_videos(page(), kOne);
    // at(0) throws when nothing was sent and std::get when the request is of another kind, so
    // either case fails the test here.
    const auto first = std::get<request::ChannelPage>(drain().at(0));
    // Two videos from position 1, so the next page starts at 3.
    replies_.try_send(reply::ChannelPage{first.generation, 1, kOne,
                                         ChannelPageVideos{3, {video("first000001", kOne), video("first000002", kOne)}}});
    tick();
    on_load_more_channel_videos(page());
    const auto next = std::get<request::ChannelPage>(drain().at(0));
    EXPECT_EQ(next.start, 3u);
    // Loading more keeps the generation of the opening. first000002 comes again, as can happen
    // when a list shifts between two pages, and must not be added twice. Without a next position
    // there is nothing more to load.
    replies_.try_send(reply::ChannelPage{first.generation, 3, kOne,
                                         ChannelPageVideos{std::nullopt, {video("first000002", kOne),
                                                                          video("second00001", kOne)}}});
    tick();

    const std::vector<std::string> expected{"first000001", "first000002", "second00001"};
    std::vector<std::string> entries;
    for (const VideoEntry& entry : grid_.grid().entries()) entries.push_back(entry.id);
    std::vector<std::string> shown;
    for (const VideoItem& row : window_.video_list()->rows()) shown.push_back(row.id.toStdString());
    // Entries and rows are compared apart because a row's index is used to find its entry: they
    // must match in number and order.
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(window_.status_text(), QStringLiteral("3 vidéos · les plus récentes en premier."));
    EXPECT_FALSE(window_.channel_videos_has_more());
}

TEST_F(SubscriptionsControl, LogoPassWaitsForTheFollowAndFallsBackToOneRefresh) {
    follow(kOne, "Un", 100, "https://yt3.ggpht.com/a");
    follow(kTwo, "Deux", 50);
    // While a follow is running the logo pass sends nothing, though both channels need something
    // from it.
    state_.follow_in_flight = true;
    tick();
    EXPECT_EQ(requests_.size(), 0u);
    state_.follow_in_flight = false;
    tick();
    auto sent = drain();
    ASSERT_EQ(sent.size(), 1u);
    // kOne comes first as the later follow, and it has a logo address to fetch.
    EXPECT_EQ(std::get<request::FetchLogo>(sent[0]).channel.id, kOne);

    // The stored address may be out of date, so the page asks for the channel's details before it
    // tries a logo again.
    replies_.try_send(reply::Logo{kOne, error("Logo indisponible")});
    tick();  // the failed logo brings one metadata refresh
    sent = drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<request::RefreshChannel>(sent[0]).channel.id, kOne);
    replies_.try_send(reply::ChannelMetadata{kOne, ChannelIdentity{kOne, "Un bis", "https://yt3.ggpht.com/b"}});
    tick();
    // The new name and address count once the writer has stored them; the next tick then fetches
    // from the new address.
    apply_channel_details_written(page(), writer_.next());
    tick();
    sent = drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<request::FetchLogo>(sent[0]).channel.logo, "https://yt3.ggpht.com/b");
    // 2 × 2 pixels of 4 bytes each make the 16 bytes.
    ChannelLogo pixels{2, 2, std::vector<std::uint8_t>(16, 200)};
    replies_.try_send(reply::Logo{kOne, pixels});
    tick();
    const auto& channels = window_.followed_channels()->rows();
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0].name, QStringLiteral("Un bis"));
    EXPECT_TRUE(channels[0].has_logo);
    EXPECT_EQ(channels[0].logo.size(), QSize(2, 2));
    tick();
    sent = drain();  // the channel without a logo address gets a refresh instead
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<request::RefreshChannel>(sent[0]).channel.id, kTwo);
}

}  // namespace
