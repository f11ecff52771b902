// Logo requests of the subscriptions worker against real curl over TLS to the loopback site server.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <future>

#include "channels/subscriptions_worker.h"
#include "fixtures/fixtures.h"
#include "tools/process/process_runner.h"

namespace {

using namespace brisquelle;
namespace t = brisquelle::testing;
namespace request = subscription_request;
namespace reply = subscription_reply;

const std::string kChannel = "UCabcdefghijklmnopqrstuv";

// The same size is expected to give the same bytes each time: a test below compares a file with a
// second call.
std::string png(int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(QColor(20, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// As with the feed refresh, a body runs only inside the program folder, attached to the server
// that was started outside it. The cache folder is a fresh temporary one, so each test starts
// without a cached logo.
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
    // Runs the request on the calling thread. std::get throws if the reply is of another kind than
    // a logo.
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
    // The server sends 120 by 120 pixels, so the logo has been scaled down to 96.
    EXPECT_EQ(first->width, 96u);
    EXPECT_EQ(first->height, 96u);
    EXPECT_EQ(site_->requests().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(folder_ / (kChannel + ".png")));

    EXPECT_TRUE(fetch("https://yt3.ggpht.com/avatar").ok());
    EXPECT_EQ(site_->requests().size(), 1u);  // the cached PNG decoded: no download

    // A cached file that does not decode is not an error: the logo is downloaded again, which
    // brings the count to 2.
    t::write_file(folder_ / (kChannel + ".png"), "not a picture");
    EXPECT_TRUE(fetch("https://yt3.ggpht.com/avatar").ok());
    EXPECT_EQ(site_->requests().size(), 2u);
    // Neither of the two downloads may leave a temporary file beside the logo.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

TEST_F(LogoRequest, AddressesOutsideTheImageHostsAreRefused) {
    if (!enter()) return;
    // The first three name the right host and are still refused, for plain http, an explicit port
    // and a user name. Text that gives no usable address gets the other message.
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
    // The address is empty here too, yet the answer is about the id, so the id is checked first.
    SubscriptionReply invalid = run_subscription_request(request::FetchLogo{{"UCshort", "", ""}}, never_, folder_.path());
    EXPECT_EQ(std::get<reply::Logo>(invalid).outcome.error().message, "Identifiant invalide");
}

// The cached logo is read only from a regular file of the cache itself: a link in its place, or a pipe that would
// hold the worker, is dropped and the logo downloaded again. The descriptor of the read never reaches a child
// that another thread starts meanwhile.
TEST_F(LogoRequest, CacheReadTakesOnlyItsOwnFileAndKeepsItFromChildren) {
    if (!enter()) return;
    const std::filesystem::path cached = folder_ / (kChannel + ".png");
    t::TempDir elsewhere;
    const std::filesystem::path outside = elsewhere / "logo.png";
    // A valid picture, so a read that followed the link would succeed without any request. The
    // count of 1 below shows that it was not used.
    t::write_file(outside, png(48, 48));
    std::filesystem::create_symlink(outside, cached);
    const Result<ChannelLogo> through_link = fetch("https://yt3.ggpht.com/avatar");
    ASSERT_TRUE(through_link.ok()) << through_link.error().message;
    EXPECT_EQ(site_->requests().size(), 1u);
    EXPECT_FALSE(std::filesystem::is_symlink(cached));
    // The target still holds its own bytes: the new logo replaced the link and was not written
    // through it.
    EXPECT_EQ(t::read_file(outside), png(48, 48));

    std::filesystem::remove(cached);
    ASSERT_EQ(::mkfifo(cached.c_str(), 0600), 0);
    // The fetch needs its own thread, since this one plays the writer at the other end of the
    // pipe.
    auto fetched = std::async(std::launch::async, [&] { return fetch("https://yt3.ggpht.com/avatar"); });
    // A writer can open the pipe only while the worker opens it for reading; once the worker's descriptor is
    // there (or the worker is done), a child starts.
    const auto worker_holds_pipe = [&] {
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            // A descriptor may close between the listing and this read; the error code turns that
            // into a mismatch instead of an exception.
            std::error_code ignored;
            if (std::filesystem::read_symlink(fd.path(), ignored) == cached) return true;
        }
        return false;
    };
    const auto done = [&] { return fetched.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready; };
    std::string child_descriptors;
    while (!done()) {
        // With O_NONBLOCK the open fails at once while nobody reads, and the loop tries again;
        // done() waits 1 ms each time. O_CLOEXEC keeps this descriptor out of the child, where it
        // would look like the worker's.
        const int writer = ::open(cached.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer < 0) continue;
        while (!worker_holds_pipe() && !done()) {
        }
        // ls lists its own descriptors with their targets, so an inherited one would show the
        // cache path, which contains kChannel.
        const ProcessOutput listing = run_process({"/bin/ls", {"-l", "/proc/self/fd/"}, 10});
        child_descriptors = listing ? *listing : listing.error().message;
        ::close(writer);
        break;
    }
    const Result<ChannelLogo> after_pipe = fetched.get();
    EXPECT_TRUE(after_pipe.ok()) << after_pipe.error().message;
    EXPECT_EQ(child_descriptors.find(kChannel), std::string::npos) << child_descriptors;
    // One request for the link and one for the pipe.
    EXPECT_EQ(site_->requests().size(), 2u);
    // symlink_status does not follow links, so a link to a regular file would fail here.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(cached)));
}

}  // namespace
