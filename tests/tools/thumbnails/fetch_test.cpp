/*
 * Checks the steps around a download without any server: which addresses to try, whether an answer
 * is acceptable, which inputs are refused, and the exact curl command lines. The steps are linked
 * by the --write-out template: it makes curl print the status and the content type on two lines,
 * the text that check_thumbnail_response is given here.
 */
#include <gtest/gtest.h>

#include "tools/thumbnails/channel_logos.h"
#include "tools/thumbnails/thumbnail_fetch.h"

namespace {

using namespace brisquelle;

const std::string kFallback = "https://i.ytimg.com/vi/aqz-KE-bpKQ/hqdefault.jpg";

TEST(ParseThumbnailUrl, ListEntryHttpsAddressFirstThenTheFallback) {
    struct Case {
        std::string url;
        std::vector<std::string> expected;
    };
    // The given address comes first and the fallback last, and an address equal to the fallback
    // after normalising is listed once: lowering the host's case and dropping the default port 443
    // turns the I.YTIMG.COM row into the fallback. Unusable text, relative paths and plain http
    // leave the fallback alone.
    const Case cases[] = {
        {"", {kFallback}},
        {"not an address", {kFallback}},
        {"http://i.ytimg.com/vi/x/mq.jpg", {kFallback}},
        {"/vi/aqz-KE-bpKQ/hqdefault.jpg", {kFallback}},
        {kFallback, {kFallback}},
        {"  " + kFallback + "\n", {kFallback}},
        // White space is Unicode's: a no-break space and an em space around the address are trimmed too.
        {"\u00a0https://example.org/a.jpg\u2003", {"https://example.org/a.jpg", kFallback}},
        {"https://I.YTIMG.com:443/vi/aqz-KE-bpKQ/hqdefault.jpg", {kFallback}},
        {"https://i.ytimg.com/vi_webp/aqz-KE-bpKQ/mqdefault.webp?sqp=a b",
         {"https://i.ytimg.com/vi_webp/aqz-KE-bpKQ/mqdefault.webp?sqp=a%20b", kFallback}},
        {"https://example.org", {"https://example.org/", kFallback}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_thumbnail_url("aqz-KE-bpKQ", c.url), c.expected) << c.url;
}

TEST(CheckThumbnailResponse, StatusAndDeclaredTypeMustMatchTheBytes) {
    struct Case {
        std::string write_out;
        ThumbnailFormat format;
        std::string message;  // "" = accepted
    };
    const std::string mismatch = "Type MIME incompatible avec le contenu de la miniature";
    // The type is compared without case, parameters or surrounding white space, and common aliases
    // are accepted. A missing type counts as a mismatch. The status is judged first: the 301 row
    // has no type either, yet reports its status.
    const Case cases[] = {
        {"200\nimage/jpeg\n", ThumbnailFormat::Jpeg, ""},
        {"200 \r\nIMAGE/JPEG; charset=binary\r\n", ThumbnailFormat::Jpeg, ""},
        {"200\nimage/pjpeg\n", ThumbnailFormat::Jpeg, ""},
        {"200\nimage/jpg\n", ThumbnailFormat::Jpeg, ""},
        {"200\nimage/x-png\n", ThumbnailFormat::Png, ""},
        {"200\n image/webp \n", ThumbnailFormat::WebP, ""},
        {"200\u00a0\nimage/png\u3000; q=1\n", ThumbnailFormat::Png, ""},
        {"200\nimage/png\n", ThumbnailFormat::Jpeg, mismatch},
        {"200\nimage/jpeg\n", ThumbnailFormat::WebP, mismatch},
        {"200\n\n", ThumbnailFormat::Png, mismatch},
        {"200", ThumbnailFormat::Png, mismatch},
        {"204\nimage/png\n", ThumbnailFormat::Png, "Statut HTTP de miniature inattendu : 204"},
        {" 301 \n\n", ThumbnailFormat::Png, "Statut HTTP de miniature inattendu : 301"},
        {"", ThumbnailFormat::Png, "Statut HTTP de miniature inattendu : "},
    };
    for (const auto& c : cases) {
        const Status checked = check_thumbnail_response(c.write_out, c.format);
        EXPECT_EQ(checked.ok() ? std::string() : checked.error().message, c.message) << c.write_out;
    }
}

TEST(FetchThumbnail, RefusesOtherSchemesAndPathsThatAreNotText) {
    EXPECT_EQ(fetch_thumbnail("http://i.ytimg.com/a.jpg", "/tmp/x.part", nullptr).error().message,
              "URL de miniature HTTPS requise");
    EXPECT_EQ(fetch_thumbnail("HTTPS://i.ytimg.com/a.jpg", "/tmp/x.part", nullptr).error().message,
              "URL de miniature HTTPS requise");
    EXPECT_EQ(fetch_thumbnail("https:/", "/tmp/x.part", nullptr).error().message, "URL de miniature HTTPS requise");
    // The address is valid here, so the path is what fails: the byte 0xFF cannot occur in UTF-8.
    EXPECT_EQ(fetch_thumbnail(kFallback, "/tmp/\xff.part", nullptr).error().message, "Chemin de miniature invalide");
}

TEST(CurlArguments, ThumbnailsFollowThreeHttpsRedirectsLogosNone) {
    // Order matters to curl: --disable skips the user's configuration file only as the first
    // argument, and -- ends the options, so the address after it cannot be read as one.
    const std::vector<std::string> thumbnail{
        "--disable", "--fail",        "--silent", "--show-error",   "--location", "--max-redirs",
        "3",         "--max-time",    "10",       "--connect-timeout", "4",       "--proto",
        "=https",    "--proto-redir", "=https",   "--max-filesize", "1048576",    "--output",
        "/c/t.part", "--write-out",   "%{http_code}\n%{content_type}\n", "--",     kFallback};
    EXPECT_EQ(thumbnail_curl_arguments(kFallback, "/c/t.part"), thumbnail);
    // The template has 12 + 1 + 15 + 1 characters, counting each line break as one real character;
    // a backslash followed by n would give 31.
    EXPECT_EQ(thumbnail[20].size(), 29u);

    // Without --location curl does not follow redirects, and the limit of 0 states the same. The
    // size limit and the template match those for thumbnails.
    const std::vector<std::string> logo{"--disable", "--fail",  "--silent",       "--show-error", "--max-time",
                                        "8",         "--proto", "=https",         "--max-redirs", "0",
                                        "--max-filesize", "1048576", "--output", "/l/x.tmp",     "--write-out",
                                        "%{http_code}\n%{content_type}\n", "--", "https://yt3.ggpht.com/a"};
    EXPECT_EQ(logo_curl_arguments("https://yt3.ggpht.com/a", "/l/x.tmp"), logo);
}

}  // namespace
