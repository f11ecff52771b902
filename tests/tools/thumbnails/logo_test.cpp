/*
 * Fetches channel logos from a local test site and checks both what gets stored and what is
 * refused, then checks how a logo folder is trimmed to its size limit. The fixture's in_folder()
 * decides whether the fetch test body runs: outside the program folder it starts the site and
 * hands over to run_in_program_folder. The fetches share one logo path, so the last accepted
 * answer is the file that later refusals must leave alone.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fixtures/fixtures.h"
#include "pictures.h"
#include "tools/thumbnails/channel_logos.h"
#include "tools/thumbnails/image_decode.h"

namespace {

using namespace brisquelle;
namespace fs = std::filesystem;
namespace t = brisquelle::testing;
using thumbnail_tests::encoded_picture;

// 24 characters long; the trim test replaces the one at index 10 to get distinct ids of the same
// length.
const std::string kChannel = "UCabcdefghijklmnopqrstuv";

t::SiteCase logo_case(std::string path, std::string type, std::string body, int status = 200) {
    t::SiteCase c;
    c.path = std::move(path);
    c.host = "yt3.ggpht.com";
    c.status = status;
    c.content_type = std::move(type);
    c.body = std::move(body);
    return c;
}

// The redirect leads to /wide, which would be accepted if fetched directly, so only the 302 itself
// can cause the refusal. The huge body is one byte over 1 MiB (1,048,576 + 1).
std::vector<t::SiteCase> logo_cases() {
    auto moved = logo_case("/moved", "text/html", "", 302);
    moved.location = "https://yt3.ggpht.com/wide";
    auto huge = logo_case("/huge", "image/jpeg", thumbnail_tests::jpeg_of_size(1'048'577));
    huge.chunked = true;
    return {
        logo_case("/wide", "image/png", encoded_picture("PNG", 400, 200)),
        logo_case("/jpeg-as-png", "image/png", encoded_picture("JPEG", 32, 32)),
        logo_case("/parameter", "image/jpeg; charset=binary", encoded_picture("JPEG", 96, 96)),
        logo_case("/capitals", "IMAGE/PNG", encoded_picture("PNG", 96, 96)),
        logo_case("/gif", "image/png", thumbnail_tests::gif_picture()),
        logo_case("/missing", "image/png", "", 404),
        moved,
        huge,
    };
}

class ChannelLogoFetch : public ::testing::Test {
protected:
    bool in_folder() {
        if (t::in_program_folder()) return true;
        site_ = std::make_unique<t::SiteServer>(logo_cases());
        return t::run_in_program_folder({.site = site_.get()});
    }
    // Owned by the fixture because run_in_program_folder receives only a raw pointer to it.
    std::unique_ptr<t::SiteServer> site_;
};

TEST_F(ChannelLogoFetch, StoresTheFittedLogoAsPngAndRefusesBadAnswers) {
    if (!in_folder()) return;
    t::TempDir folder;
    const fs::path logo = folder / (kChannel + ".png");
    const fs::path temporary = folder / (kChannel + ".1.tmp");
    const auto fetch = [&](const std::string& path) {
        auto fetched = fetch_channel_logo("https://yt3.ggpht.com" + path, temporary, nullptr, logo, folder.path());
        fs::remove(temporary);  // as the caller does
        return fetched;
    };

    struct Stored {
        std::string path;
        std::uint32_t width, height;
    };
    // 400 × 200 shrinks by 0.24 to 96 × 48, while the 32 × 32 picture is enlarged to 96 × 96. The
    // second case also shows that JPEG bytes declared as image/png are accepted.
    for (const auto& c : {Stored{"/wide", 96, 48}, Stored{"/jpeg-as-png", 96, 96}, Stored{"/parameter", 96, 96}}) {
        auto fetched = fetch(c.path);
        ASSERT_TRUE(fetched.ok()) << c.path << ": " << fetched.error().message;
        EXPECT_EQ(fetched->width, c.width) << c.path;
        EXPECT_EQ(fetched->height, c.height) << c.path;
        const std::string stored = t::read_file(logo);
        // The PNG signature has these three letters after its first byte.
        ASSERT_EQ(stored.substr(1, 3), "PNG") << c.path;
        auto reread = decode_channel_logo(stored);
        ASSERT_TRUE(reread.ok());
        EXPECT_EQ(reread->rgba, fetched->rgba) << "the stored file holds the decoded logo";
    }

    const std::string before = t::read_file(logo);
    struct Refused {
        std::string path, message;
    };
    // /capitals serves a valid 96 × 96 PNG, so the spelling of its content type alone gets it
    // refused.
    const Refused refused[] = {
        {"/capitals", "Réponse HTTP du logo refusée"},
        {"/moved", "Réponse HTTP du logo refusée"},
        {"/gif", "Format de logo refusé"},
        {"/huge", "Logo trop volumineux"},
    };
    for (const auto& r : refused) EXPECT_EQ(fetch(r.path).error().message, r.message) << r.path;
    auto missing = fetch("/missing");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message, "Réponse HTTP du logo refusée") << "curl fails on 404 itself";
    EXPECT_EQ(t::read_file(logo), before) << "a refused logo keeps the stored one";
    // The byte 0xFF never occurs in UTF-8. The address is the one accepted above, so the refusal
    // comes from the temporary path.
    EXPECT_EQ(fetch_channel_logo("https://yt3.ggpht.com/wide", folder / "\xff.tmp", nullptr, logo, folder.path())
                  .error()
                  .message,
              "Chemin invalide");
}

// ftruncate sets the length without writing any data, so large files cost little. The times are
// set last because changing the length updates the modification time.
void sized_file(const fs::path& path, std::uint64_t size, std::int64_t seconds_old) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    const timespec times[2] = {{::time(nullptr) - seconds_old, 0}, {::time(nullptr) - seconds_old, 0}};
    ::futimens(fd, times);
    ::close(fd);
}

// Logo i is 1000 - i seconds old, so logos[0] is the oldest. The 17 files of 1 MiB exceed the
// limit by one, and removing one leaves exactly 16 MiB, which is allowed.
TEST(TrimLogoFolder, RemovesTheLogosStoredLongestAgoDownTo16MiB) {
    t::TempDir folder;
    std::vector<fs::path> logos;
    for (int i = 0; i < 17; ++i) {
        std::string id = kChannel;
        id[10] = static_cast<char>('a' + i);
        logos.push_back(folder / (id + ".png"));
        sized_file(logos.back(), 1 << 20, 1000 - i);
    }
    // These three are older and larger than the logos but do not have a logo's name. Counting
    // their 12 MiB would cost more logos than the one expected to go.
    sized_file(folder / (kChannel + ".123.tmp"), 4 << 20, 5000);
    sized_file(folder / "UCshort.png", 4 << 20, 5000);
    sized_file(folder / (kChannel + ".PNG"), 4 << 20, 5000);

    ASSERT_TRUE(trim_logo_folder(folder.path()).ok());
    EXPECT_FALSE(fs::exists(logos[0]));
    for (int i = 1; i < 17; ++i) EXPECT_TRUE(fs::exists(logos[i])) << i;
    for (const char* other : {".123.tmp", ".PNG"}) EXPECT_TRUE(fs::exists(folder / (kChannel + other)));
    EXPECT_TRUE(fs::exists(folder / "UCshort.png"));
    EXPECT_FALSE(trim_logo_folder(folder / "missing").ok());
}

}  // namespace
