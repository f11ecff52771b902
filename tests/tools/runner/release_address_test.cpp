// Parsing release addresses the browser way, and the host rule applied to them.

#include <gtest/gtest.h>

#include "tools/engine/release_download.h"
#include "tools/web/web_address.h"

namespace {

using brisquelle::is_release_address;
using brisquelle::parse_web_address;

TEST(ReleaseAddress, ParsesNormalisesAndChecksTheRule) {
    struct Case {
        const char* text;
        const char* serialized;  // nullptr: not parseable
        // Not read in the nullptr rows, which leave the loop before the rule is asked.
        bool allowed;
    };
    const Case cases[] = {
        {"https://github.com/yt-dlp/yt-dlp/releases/latest/download/yt-dlp",
         "https://github.com/yt-dlp/yt-dlp/releases/latest/download/yt-dlp", true},
        {"https://api.github.com/repos/yt-dlp/yt-dlp/releases/latest",
         "https://api.github.com/repos/yt-dlp/yt-dlp/releases/latest", true},
        {"HTTPS://GitHub.COM:443/a", "https://github.com/a", true},  // written-out default port
        {"https://github.com:/a", "https://github.com/a", true},     // empty port
        {"https://github.com", "https://github.com/", true},
        {"https://%67ithub.com/", "https://github.com/", true},
        {"  https://github.com/a\n", "https://github.com/a", true},
        {"https://git\thub.com/a", "https://github.com/a", true},
        {"https:\\\\github.com\\a\\b", "https://github.com/a/b", true},
        {"https://github.com/a/../b/./c d?q= x'#f g", "https://github.com/b/c%20d?q=%20x%27#f%20g", true},
        {"https://github.com/%2e%2E/x/.", "https://github.com/x/", true},
        {"https://github.com/é", "https://github.com/%C3%A9", true},
        {"https://@github.com/", "https://github.com/", true},       // empty user name is none
        {"https://objects.githubusercontent.com/x?y=1", "https://objects.githubusercontent.com/x?y=1", true},
        {"https://release-assets.githubusercontent.com/x", "https://release-assets.githubusercontent.com/x", true},
        {"https://github.com:8443/a", "https://github.com:8443/a", false},
        {"https://github.com:80/a", "https://github.com:80/a", false},
        {"http://github.com/a", "http://github.com/a", false},
        {"http://github.com:80/a", "http://github.com/a", false},
        {"https://user@github.com/", "https://user@github.com/", false},
        {"https://:secret@github.com/", "https://:secret@github.com/", false},
        {"https://github.com@evil.example/", "https://github.com@evil.example/", false},
        {"https://evil.example\\@github.com/", "https://evil.example/@github.com/", false},
        {"https://github.com.evil.example/", "https://github.com.evil.example/", false},
        {"https://github.com./", "https://github.com./", false},
        {"https://www.github.com/", "https://www.github.com/", false},
        {"https://127.0.0.1/", "https://127.0.0.1/", false},
        {"https://0x7f.1/", "https://127.0.0.1/", false},
        {"https://[::1]/", "https://[::1]/", false},
        {"ftp://github.com/a", "ftp://github.com/a", false},
        {"file:///etc/passwd", "", false},
        {"mailto:x@github.com", "", false},
        {"", nullptr, false},
        {"github.com/a", nullptr, false},
        {"/relative/path", nullptr, false},
        {"https://", nullptr, false},
        {"https://user@/", nullptr, false},
        {"https://github.com:99999/", nullptr, false},
        {"https://github.com:44x/", nullptr, false},
        {"https://git hub.com/", nullptr, false},
        {"https://git<hub.com/", nullptr, false},
        {"https://ｇｉｔｈｕｂ.com/", nullptr, false},  // IDNA is not done: refused
        {"https://256.0.0.1/", nullptr, false},
        {"https://[::g]/", nullptr, false},
        {"https://github.com/\xff", nullptr, false},
        {"1https://github.com/", nullptr, false},
    };
    for (const auto& c : cases) {
        // Names the address in any failure below, as all rows share the same assertions.
        SCOPED_TRACE(c.text);
        const auto parsed = parse_web_address(c.text);
        // There is no value to look at after a refused parse, so the row ends here.
        if (c.serialized == nullptr) {
            EXPECT_FALSE(parsed.has_value());
            continue;
        }
        // Guards the dereferences below. A failure leaves the whole test, so the rows after it are
        // not checked.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->serialized, c.serialized);
        EXPECT_EQ(is_release_address(*parsed), c.allowed);
    }
}

}  // namespace
