/*
 * Checks the text helpers that stand between raw bytes and what is displayed or parsed: UTF-8
 * repair, cutting by character, trimming, line splitting and number reading. Most tests run a
 * table of inputs through one helper and stream the failing input into the message. Expected
 * values are spelled out as bytes or escapes wherever an editor could hide the difference. The
 * tests share no state, so a row can be added to a table without touching the others.
 */
#include <gtest/gtest.h>

#include "base/text.h"

namespace {

using namespace brisquelle;

TEST(Text, Utf8ValidityAndLossyDecoding) {
    struct Case {
        std::string bytes;
        bool valid;
        std::string lossy;
    };
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    // The number of replacements follows how far a sequence could still be valid. F0 9F 98 is a
    // good start cut short and gives one; ED cannot be followed by A0, so ED, A0 and 80 each give
    // their own.
    const std::vector<Case> cases = {
        {"", true, ""},
        {"Vidéo ’ 𝄞", true, "Vidéo ’ 𝄞"},
        {"\xC3", false, r},                          // truncated at the end
        {"a\xE2\x80z", false, "a" + r + "z"},        // one replacement for the valid prefix
        {"\xC0\xAF", false, r + r},                  // overlong: each byte
        {"\xED\xA0\x80", false, r + r + r},          // a surrogate
        {"\xF4\x90\x80\x80", false, r + r + r + r},  // above U+10FFFF
        {"\xF0\x9F\x98", false, r},
        {"\x80x\xFF", false, r + "x" + r},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(lossy_utf8(c.bytes), c.lossy) << c.bytes;
    }
    // The limit counts decoded characters, and a replacement is one of them: é, U+FFFD and z fill
    // the 3, so the euro sign is cut.
    EXPECT_EQ(lossy_utf8("é\xFFz€", 3), "é" + r + "z");
    EXPECT_EQ(trimmed_lossy_utf8("\xC2\xA0 2024.12.01\xE3\x80\x80\n"), "2024.12.01");
    EXPECT_EQ(trimmed_lossy_utf8(" \xFF "), r);
}

TEST(Text, ScalarCountsCutsAndTrimming) {
    // Four characters in 1 + 2 + 3 + 4 = 10 bytes, so a byte count or a byte cut would fail here.
    EXPECT_EQ(count_scalar_values("aé€𝄞"), 4u);
    EXPECT_EQ(cut_scalar_values("aé€𝄞", 2), "aé");
    EXPECT_EQ(cut_scalar_values("aé", 5), "aé");
    EXPECT_EQ(trim_unicode_space("\t\u2003 x y\u2029\r\n"), "x y");
    EXPECT_EQ(trim_unicode_space("\xFF x \xFF"), "\xFF x \xFF");  // an invalid byte is not space
    EXPECT_EQ(trim_unicode_space(" \u200B "), "\u200B");           // zero width space is not White_Space
}

// Outside text is kept valid, bounded by characters, and without the controls that reorder what follows them.
TEST(Text, OutsideTextDropsReorderingControlsAndIsBounded) {
    struct Case {
        std::string bytes;
        std::size_t limit;
        std::string kept;
    };
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    // The removed ranges are U+202A to U+202E and U+2066 to U+2069, and the neighbour row guards
    // both edges. The limit applies to what is kept: two overrides before "abc" with a limit of 2
    // still leave "ab".
    const std::vector<Case> cases = {
        {"Vidéo ordinaire", 300, "Vidéo ordinaire"},
        {"abc\u202Eexe.cba", 300, "abcexe.cba"},                                    // right-to-left override
        {"\u202A\u202B\u202C\u202D\u202Ex\u2066\u2067\u2068\u2069", 300, "x"},       // each embedding, isolate
        {"\u2065\u206A\u2029\u202F", 300, "\u2065\u206A\u2029\u202F"},             // their neighbours stay
        {"\u200Fשלום, world\u200E!\u061C", 300, "\u200Fשלום, world\u200E!\u061C"},    // directional marks stay
        {"a\xFF\xE2\x80z", 300, "a" + r + r + "z"},                                   // invalid sequences
        {"éèà€𝄞", 3, "éèà"},                                                       // cut on characters
        {"\u202E\u202Eabc", 2, "ab"},                                                // dropped ones do not count
        {"", 300, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(outside_text(c.bytes, c.limit), c.kept) << c.bytes;
    const std::string huge(10'000'000, 'x');
    EXPECT_EQ(outside_text(huge, 300), std::string(300, 'x'));
}

TEST(Text, MessagesBeforeAnotherSentenceEndAsSentences) {
    // Trailing space goes before the last character is examined, otherwise "Fin. " would gain a
    // second full stop. A closing bracket does not end a sentence, so one is added after it, and
    // an empty message stays empty.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Liste des vidéos absente", "Liste des vidéos absente."},
        {"Chargement annulé.", "Chargement annulé."},
        {"Patientez…", "Patientez…"},
        {"Réessayer ?", "Réessayer ?"},
        {"Introuvable !", "Introuvable !"},
        {"Erreur du lecteur (MPV -13)", "Erreur du lecteur (MPV -13)."},
        {"Réponse trop volumineuse \n", "Réponse trop volumineuse."},
        {"Fin. ", "Fin."},
        {"", ""},
    };
    for (const auto& [message, sentence] : cases) EXPECT_EQ(as_sentence(message), sentence) << message;
}

TEST(Text, AsciiCase) {
    EXPECT_TRUE(equals_ascii_case_insensitive("Youtube", "YOUTUBE"));
    EXPECT_FALSE(equals_ascii_case_insensitive("youtube", "youtub"));
    EXPECT_FALSE(equals_ascii_case_insensitive("É", "é"));  // only ASCII letters fold
    EXPECT_EQ(ascii_lower("Image/PNG; Éa"), "image/png; Éa");
}

TEST(Text, LinesOfProgramOutput) {
    using Lines = std::vector<std::string_view>;
    struct Case {
        std::string_view text;
        Lines lines;
    };
    // A line feed ends a line rather than separating two, so a final one adds no empty line. Just
    // one carriage return is removed before it: "a\r\r\nb" keeps the first.
    const std::vector<Case> cases = {
        {"", {}},
        {"\n", {""}},
        {"200\r\nimage/png\r\n", {"200", "image/png"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\rb\r", {"a\rb\r"}},  // a carriage return alone ends nothing
        {"a\r\r\nb", {"a\r", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_lines(c.text), c.lines) << c.text;
}

TEST(Text, UnsignedDecimalNumbers) {
    struct Case {
        std::string_view text;
        std::optional<std::uint64_t> value;
    };
    // The whole text must be ASCII digits. Signs, blanks and other scripts' digits give no value,
    // and one above UINT64_MAX gives none instead of wrapping to 0.
    const std::vector<Case> cases = {
        {"0", 0},
        {"007", 7},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"", std::nullopt},
        {"+1", std::nullopt},
        {"-1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"0x10", std::nullopt},
        {"1.5", std::nullopt},
        {"١", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_unsigned(c.text), c.value) << c.text;
}

}  // namespace
