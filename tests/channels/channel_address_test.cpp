/*
 * Checks how typed channel addresses are reduced to one canonical form or refused with one
 * message. Accepted rows pair the input with the exact address expected, so both the acceptance
 * and the rewriting are tested. Refused rows each bend one rule of an otherwise plausible address.
 * A last pair of tests covers the length limit and a small helper.
 */
#include <gtest/gtest.h>

#include "channels/channel_address.h"

namespace {

using namespace brisquelle;

// Written out here rather than taken from channel_address_error(), so a change of wording fails
// the test.
constexpr const char* kRefused =
    "Adresse de chaîne invalide : utilisez https://www.youtube.com/@nom, /channel/UC…, /c/nom ou /user/nom.";
// 24 characters, "UC" and 22 more; the refused rows below include one a character shorter and one
// with another prefix.
constexpr const char* kChannel = "UCabcdefghijklmnopqrstuv";

TEST(ChannelAddress, AcceptedFormsGiveTheCanonicalAddress) {
    // Scheme and host are compared without case and the name keeps its own. Tab, query and
    // fragment are dropped. In "/c/videos" the last word is the name, not a tab, so it stays. The
    // escape %41 is kept as typed, while a raw é becomes %C3%A9.
    const std::pair<std::string, std::string> cases[] = {
        {"  HTTPS://M.YOUTUBE.COM:443/@Nom/videos?x=%2F  ", "https://www.youtube.com/@Nom"},
        {"\t\nhttps://youtube.com/@nom\r\n", "https://www.youtube.com/@nom"},
        {std::string("https://www.youtube.com/channel/") + kChannel + "/streams",
         std::string("https://www.youtube.com/channel/") + kChannel},
        {std::string("https://www.youtube.com/channel/") + kChannel, std::string("https://www.youtube.com/channel/") + kChannel},
        {"https://www.youtube.com/@nom/featured", "https://www.youtube.com/@nom"},
        {"https://www.youtube.com/@nom/shorts#top", "https://www.youtube.com/@nom"},
        {"https://www.youtube.com/c/videos", "https://www.youtube.com/c/videos"},
        {"https://www.youtube.com/c/Nom/videos", "https://www.youtube.com/c/Nom"},
        {"https://www.youtube.com/user/Nom", "https://www.youtube.com/user/Nom"},
        {"https://www.youtube.com//@nom//", "https://www.youtube.com/@nom"},
        {"https://www.youtube.com/@%41b", "https://www.youtube.com/@%41b"},
        {"https://www.youtube.com/@é", "https://www.youtube.com/@%C3%A9"},
    };
    for (const auto& [text, canonical] : cases) {
        const Result<ChannelAddress> address = parse_channel_address(text);
        // Stops at the first refusal, because reading the url needs a value.
        ASSERT_TRUE(address.ok()) << text;
        EXPECT_EQ(address->url, canonical) << text;
    }
}

TEST(ChannelAddress, RefusalsGiveTheOneMessage) {
    EXPECT_EQ(channel_address_error(), kRefused);
    // Dot segments are refused, not resolved, and an escaped slash is refused in either case of
    // its hex digit. Extra slashes are accepted before the name or at the end, but not between the
    // name and a tab. A backslash is refused even in the query, which would be dropped anyway.
    const std::string cases[] = {
        "https://www.youtube.com:8443/@nom",
        "http://www.youtube.com/@nom",
        "https://www.youtube.com./@nom",
        "https://www.youtube.com/@nom\\",
        "https://www.youtube.com/@nom?q=a\\b",
        "https://www.youtube.com/@n om",
        "https://www.youtube.com/@n\u00a0om",
        "https://www.youtube.com/@n\tom",
        "https://user@www.youtube.com/@nom",
        "https://evil.example@www.youtube.com/@nom",
        "https://www.example.com/@nom",
        "https://www.youtube.com/@nom/about",
        "https://www.youtube.com/@nom/Videos",
        "https://www.youtube.com/@nom//videos",
        std::string("https://www.youtube.com/Channel/") + kChannel,
        "https://www.youtube.com/channel/UCabcdefghijklmnopqrstu",
        "https://www.youtube.com/channel/XXabcdefghijklmnopqrstuv",
        "https://www.youtube.com/c/@nom",
        "https://www.youtube.com/user/",
        "https://www.youtube.com/@",
        "https://www.youtube.com/@nom%2Fx",
        "https://www.youtube.com/@nom%2fx",
        "https://www.youtube.com/a/../@nom",
        "https://www.youtube.com/./@nom",
        "https://www.youtube.com/@nom%4",
        "https://www.youtube.com/@nom%zz",
        "https://www.youtube.com/watch?v=aaaaaaaaaaa",
        "https://",
        "",
        "www.youtube.com/@nom",
        "https://www.youtube.com/@nom\x7f",
        "https://www.youtube.com/@nom\xff",
    };
    for (const std::string& text : cases) {
        const Result<ChannelAddress> address = parse_channel_address(text);
        // The url in the message is read only when the assertion fails, which is when a value
        // exists.
        ASSERT_FALSE(address.ok()) << text << " gave " << address->url;
        EXPECT_EQ(address.error().message, kRefused) << text;
    }
}

TEST(ChannelAddress, LengthLimitCountsTheTrimmedBytes) {
    const std::string prefix = "https://www.youtube.com/@";
    // The prefix has 25 bytes, so 2023 letters bring the address to exactly 2048. With six blanks
    // around it the input has 2054 and still passes; one more letter is refused.
    const std::string longest = prefix + std::string(2048 - prefix.size(), 'a');
    ASSERT_EQ(longest.size(), 2048u);
    EXPECT_TRUE(parse_channel_address("   " + longest + "   ").ok());
    EXPECT_EQ(parse_channel_address(longest + "a").error().message, kRefused);
}

TEST(ChannelAddress, Helpers) {
    EXPECT_TRUE(contains_at_sign("a@b"));
    EXPECT_FALSE(contains_at_sign("ab"));
}

}  // namespace
