// Logo requests of the subscriptions worker against real curl over TLS to the loopback site server.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "channels/subscriptions_worker.h"
#include "fixtures/fixtures.h"

namespace {

using namespace brisquelle;
namespace t = brisquelle::testing;
namespace request = subscription_request;
namespace reply = subscription_reply;

const std::string kChannel = "UCabcdefghijklmnopqrstuv";

std::string png(int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(QColor(20, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class LogoRequest : public ::testing::Test {
protected:
    bool enter() {
        if (t::in_program_folder()) {
            site_ = t::SiteServer::attach_from_environment();
            return true;
        }
        t::SiteCase logo;
        logo.path = "/avatar";
        logo.host = "yt3.ggpht.com";
        logo.content_type = "image/png";
        logo.body = png(120, 120);
        owned_ = std::make_unique<t::SiteServer>(std::vector<t::SiteCase>{logo});
        return t::run_in_program_folder({.site = owned_.get()});
    }
    Result<ChannelLogo> fetch(const std::string& url) {
        SubscriptionReply answer =
            run_subscription_request(request::FetchLogo{{kChannel, "Nom", url}}, never_, folder_.path());
        return std::get<reply::Logo>(std::move(answer)).outcome;
    }
    std::unique_ptr<t::SiteServer> owned_, site_;
    t::TempDir folder_;
    const CancelFlag never_{false};
};

TEST_F(LogoRequest, DownloadedOnceThenReadFromTheCache) {
    if (!enter()) return;
    const Result<ChannelLogo> first = fetch("https://yt3.ggpht.com/avatar");
    ASSERT_TRUE(first.ok()) << first.error().message;
    EXPECT_EQ(first->width, 96u);
    EXPECT_EQ(first->height, 96u);
    EXPECT_EQ(site_->requests().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(folder_ / (kChannel + ".png")));

    EXPECT_TRUE(fetch("https://yt3.ggpht.com/avatar").ok());
    EXPECT_EQ(site_->requests().size(), 1u);  // the cached PNG decoded: no download

    t::write_file(folder_ / (kChannel + ".png"), "not a picture");
    EXPECT_TRUE(fetch("https://yt3.ggpht.com/avatar").ok());
    EXPECT_EQ(site_->requests().size(), 2u);
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

TEST_F(LogoRequest, AddressesOutsideTheImageHostsAreRefused) {
    if (!enter()) return;
    const std::pair<std::string, std::string> cases[] = {
        {"http://yt3.ggpht.com/avatar", "Hôte du logo refusé"},
        {"https://yt3.ggpht.com:8443/avatar", "Hôte du logo refusé"},
        {"https://user@yt3.ggpht.com/avatar", "Hôte du logo refusé"},
        {"https://example.com/avatar", "Hôte du logo refusé"},
        {"", "Logo indisponible"},
        {"pas une adresse", "Logo indisponible"},
    };
    for (const auto& [url, message] : cases) {
        const Result<ChannelLogo> logo = fetch(url);
        EXPECT_EQ(logo ? std::string("accepted") : logo.error().message, message) << url;
    }
    EXPECT_TRUE(site_->requests().empty());
    SubscriptionReply invalid = run_subscription_request(request::FetchLogo{{"UCshort", "", ""}}, never_, folder_.path());
    EXPECT_EQ(std::get<reply::Logo>(invalid).outcome.error().message, "Identifiant invalide");
}

}  // namespace
