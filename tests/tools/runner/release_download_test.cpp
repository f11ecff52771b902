// download_release_file through real curl and the loopback HTTPS site with the release service's host names.

#include <thread>

#include <gtest/gtest.h>

#include "fixtures/fixtures.h"
#include "platform/folders.h"
#include "tools/engine/release_download.h"

namespace {

namespace t = brisquelle::testing;
using namespace std::chrono_literals;

// Small enough to test the edge with short bodies: /exact has 16 bytes and must pass, /over has 17
// and must fail.
constexpr std::uint64_t kCap = 16;
// Given when curl itself fails, which covers a body it refuses by its announced length as well as
// a cancelled transfer.
constexpr const char* kConnection = "Téléchargement impossible. Vérifiez la connexion ; le moteur actuel est conservé.";
// Given for an answer that is neither a plain 200 nor a redirect: 206 and 304 are refused along
// with 500, although they are not server errors.
constexpr const char* kRefused = "La source officielle a refusé le téléchargement ; moteur inchangé.";
constexpr const char* kOutside = "Redirection hors des sources officielles refusée.";
constexpr const char* kEmptyOrLarge = "Téléchargement vide ou trop volumineux.";
// Both 403 and 429 give this message, so a 403 is not reported as a plain refusal.
constexpr const char* kRateLimited = "GitHub limite les requêtes. Réessayez plus tard ; moteur inchangé.";

// The location may be a full address or just a path, as in /long1, which must be resolved against
// the address that was asked. The body gives the redirect some content of its own, which must not
// end up in the downloaded file.
t::SiteCase redirect(std::string path, int status, std::string location) {
    return {.path = std::move(path), .status = status, .body = "Moved", .location = std::move(location)};
}

// The entries name no host, so a chain can move between the official hosts and still be served
// here. /chain1 reaches its file after three redirects and succeeds. /long1 would need four and is
// refused, so /long5 is never asked for.
std::vector<t::SiteCase> release_site() {
    // /over and /over-chunked hold the same 17 bytes. A chunked answer announces no length, so
    // curl cannot refuse it up front and the excess shows only from the data, which leads to a
    // different message.
    return {
        {.path = "/ok", .body = "abc"},
        {.path = "/exact", .body = "0123456789abcdef"},
        {.path = "/over", .body = "0123456789abcdefX"},
        {.path = "/over-chunked", .body = "0123456789abcdefX", .chunked = true},
        {.path = "/empty", .body = ""},
        {.path = "/partial", .status = 206, .body = "abc"},
        {.path = "/not-modified", .status = 304},
        {.path = "/error", .status = 500, .body = "oops"},
        {.path = "/limited", .status = 403, .body = "rate"},
        {.path = "/too-many", .status = 429, .body = "rate"},
        {.path = "/slow", .body = "late", .delay_ms = 100000},  // past curl's own 60 s limit
        redirect("/chain1", 302, "https://objects.githubusercontent.com/chain2"),
        redirect("/chain2", 301, "https://release-assets.githubusercontent.com/chain3"),
        redirect("/chain3", 307, "https://api.github.com/chain4"),
        {.path = "/chain4", .body = "done"},
        redirect("/long1", 302, "/long2"),
        redirect("/long2", 303, "https://github.com/long3"),
        redirect("/long3", 308, "https://github.com/long4"),
        redirect("/long4", 302, "https://github.com/long5"),
        {.path = "/long5", .body = "never"},
        redirect("/to-http", 302, "http://github.com/ok"),
        redirect("/to-port", 302, "https://github.com:8443/ok"),
        redirect("/to-user", 302, "https://user@github.com/ok"),
        redirect("/to-other-host", 302, "https://evil.example/ok"),
        redirect("/to-default-port", 302, "https://GITHUB.com:443/ok"),
        {.path = "/no-location", .status = 302, .body = "Moved"},
        redirect("/to-empty", 302, "https://github.com/empty"),
    };
}

TEST(ReleaseDownload, StatusesRedirectsAndTheHostRule) {
    t::SiteServer site(release_site());
    t::ProgramFolderSetup setup;
    setup.site = &site;
    if (!t::run_in_program_folder(setup)) return;

    t::TempDir dir;
    // The rows share this path, so a later success must replace what an earlier one left. A stale
    // "abc" would fail the body check of /exact.
    const auto output = dir / "file";
    struct Case {
        std::string address;
        std::string expected;                // "" for success
        std::string body;                    // the file on success
        std::vector<std::string> requested;  // paths the site saw, in order
    };
    // An address refused by the host rule has no requested paths: the check must come before any
    // connection. For a refused redirect the list stops at the redirecting path, since its target
    // must not be contacted.
    const std::vector<Case> cases = {
        {"https://github.com/ok", "", "abc", {"/ok"}},
        {"https://github.com/exact", "", "0123456789abcdef", {"/exact"}},
        {"https://github.com/over", kConnection, "", {"/over"}},  // refused by curl from Content-Length
        {"https://github.com/over-chunked", kEmptyOrLarge, "", {"/over-chunked"}},
        {"https://github.com/empty", kEmptyOrLarge, "", {"/empty"}},
        {"https://github.com/partial", kRefused, "", {"/partial"}},
        {"https://github.com/not-modified", kRefused, "", {"/not-modified"}},
        {"https://github.com/missing", kRefused, "", {"/missing"}},
        {"https://github.com/error", kRefused, "", {"/error"}},
        {"https://api.github.com/limited", kRateLimited, "", {"/limited"}},
        {"https://github.com/too-many", kRateLimited, "", {"/too-many"}},
        {"https://github.com/chain1", "", "done", {"/chain1", "/chain2", "/chain3", "/chain4"}},
        {"https://github.com/long1", "Trop de redirections ; téléchargement refusé.", "",
         {"/long1", "/long2", "/long3", "/long4"}},
        {"https://github.com/to-http", kOutside, "", {"/to-http"}},
        {"https://github.com/to-port", kOutside, "", {"/to-port"}},
        {"https://github.com/to-user", kOutside, "", {"/to-user"}},
        {"https://github.com/to-other-host", kOutside, "", {"/to-other-host"}},
        {"https://github.com/to-default-port", "", "abc", {"/to-default-port", "/ok"}},
        {"https://github.com/no-location", "Redirection invalide", "", {"/no-location"}},
        {"https://github.com/to-empty", kEmptyOrLarge, "", {"/to-empty", "/empty"}},
        {"https://evil.example/ok", kOutside, "", {}},
        {"http://github.com/ok", kOutside, "", {}},
        {"https://github.com:444/ok", kOutside, "", {}},
        {"github.com/ok", "Adresse officielle invalide", "", {}},
    };
    // The site's log grows over the whole test, so this marks where the current row's requests
    // begin. The first row leaves it at 1, and the second then reads from index 1.
    std::size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto status = brisquelle::download_release_file(c.address, output, kCap, nullptr);
        // Success is turned into an empty text, so one comparison covers both results.
        EXPECT_EQ(status ? std::string() : status.error().message, c.expected);
        // The file's content is checked after a success only; nothing is asserted about what a
        // failed download leaves there.
        if (status) {
            EXPECT_EQ(t::read_file(output), c.body);
        }
        const auto requests = t::site_requests_in_child();
        std::vector<std::string> paths;
        // The method and user agent are checked on every hop, so a redirect must not lose them. A
        // missing header makes at() throw, which fails the test.
        for (std::size_t i = seen; i < requests.size(); ++i) {
            paths.push_back(requests[i].path);
            EXPECT_EQ(requests[i].method, "GET");
            EXPECT_EQ(requests[i].headers.at("user-agent"), "Brisquelle-engine-updater");
        }
        // Compares order and number, so a retry or a needless request shows up as an extra path.
        EXPECT_EQ(paths, c.requested);
        seen = requests.size();
    }
}

TEST(ReleaseDownload, CancelAndOutputPaths) {
    t::SiteServer site(release_site());
    t::ProgramFolderSetup setup;
    setup.site = &site;
    if (!t::run_in_program_folder(setup)) return;

    t::TempDir dir;
    // The byte 0xff cannot occur in UTF-8, so the path is refused. error() is read without a
    // check, as this call must fail.
    EXPECT_EQ(brisquelle::download_release_file("https://github.com/ok", dir / "\xff.bin", kCap, nullptr)
                  .error()
                  .message,
              "Chemin invalide");
    // The path was refused before anything was sent.
    EXPECT_TRUE(t::site_requests_in_child().empty());

    // A link planted at the output path is replaced, never written through.
    t::write_file(dir / "victim", "keep");
    // Writing through the link would change "victim". The checks below need all three facts: the
    // target is untouched, the link is gone, and a regular file with the download stands in its
    // place.
    std::filesystem::create_symlink(dir / "victim", dir / "linked");
    ASSERT_TRUE(brisquelle::download_release_file("https://github.com/ok", dir / "linked", kCap, nullptr));
    EXPECT_EQ(t::read_file(dir / "victim"), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "linked"));
    EXPECT_EQ(t::read_file(dir / "linked"), "abc");

    // Cancelled while curl waits for the answer, once the server has the request.
    brisquelle::CancelFlag cancel{false};
    // Written by the canceller and read here after its join, which orders the two accesses, so no
    // lock is needed.
    std::chrono::steady_clock::time_point cancelled_at;
    // Declared after the variables it captures by reference, so on an early exit it is joined
    // before they are destroyed.
    std::jthread canceller([&] {
        const auto deadline = std::chrono::steady_clock::now() + t::kPromptly;
        const auto asked = [] {
            // Waiting for the request to show in the log makes sure that the cancel hits a running
            // transfer and not curl's start. The deadline makes the thread cancel anyway if the
            // request never comes, so the download is not left waiting.
            for (const auto& request : t::site_requests_in_child()) {
                if (request.path == "/slow") return true;
            }
            return false;
        };
        while (!asked() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
        // Taken before the flag is set, so the measured time covers the whole reaction to it.
        cancelled_at = std::chrono::steady_clock::now();
        cancel = true;
    });
    const auto status = brisquelle::download_release_file("https://github.com/slow", dir / "file", kCap, &cancel);
    const auto ended_at = std::chrono::steady_clock::now();
    canceller.join();
    ASSERT_FALSE(status);
    // A cancel gives the same message as a failed transfer, so the text alone cannot prove it; the
    // time check below adds that the call ended soon after the flag was set.
    EXPECT_EQ(status.error().message, kConnection);
    EXPECT_LT(ended_at - cancelled_at, t::kPromptly);
}

}  // namespace
