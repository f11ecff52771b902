// The pure rules of the engine: versions, manifests, gpgv status lines, extractor lists, state.json, release JSON.

#include <gtest/gtest.h>

#include "tools/engine/engine_operations.h"
#include "tools/engine/engine_state.h"
#include "tools/engine/engine_verify.h"
#include "tools/engine/engine_version.h"

namespace brisquelle {
namespace {

// Feeds literal text to functions that parse or format it, with no disk, network or child process.
// Most of the tests are tables: each row holds an input and the result it must give, and where one
// column holds either a value or an error message, the check picks whichever the function
// returned. The two digests are well-formed, 64 lowercase hexadecimal digits, so a row that fails
// because of its digest has to spoil one on purpose.
const std::string kDigestA(64, 'a');
const std::string kDigestB(64, 'b');

TEST(EngineVersion, AcceptsAndRefusesByTheRule) {
    struct Case {
        const char* text;
        bool accepted;
    };
    // A version has three or four numbers separated by single dots, and leading zeros are
    // optional. The fourth may reach 4294967295, the largest unsigned 32-bit value. Month 13,
    // month 0, day 32 and the year 1999 are out of range, and a prefix, a trailing dot or an empty
    // part is refused.
    for (const Case& c : {Case{"2025.06.30", true}, {"2025.06.30.1", true}, {"2025.6.30", true},
                          {"2000.1.1.4294967295", true}, {"2025.13.01", false}, {"1999.12.31", false},
                          {"2025.06", false}, {"2025.06.30.1.2", false}, {"2025.06.30.", false}, {"v2025.06.30", false},
                          {"2025.06.32", false}, {"2025.00.10", false}, {"2025.06.30.4294967296", false},
                          {"2025.06.30.0000000001", false} /* 21 bytes */, {"", false}, {"2025..30", false}}) {
        EXPECT_EQ(parse_engine_version(c.text).has_value(), c.accepted) << c.text;
    }
}

TEST(EngineVersion, ComparesNumberByNumberAndLongerIsNewer) {
    // Versions compare as numbers, so 6 and 06 are equal although the texts differ.
    EXPECT_EQ(*parse_engine_version("2025.6.30"), *parse_engine_version("2025.06.30"));
    // When the shared numbers are equal, an extra fourth number makes the version newer. Equal
    // versions are not newer in either direction, which keeps an update from being offered again.
    EXPECT_TRUE(is_newer_engine_version("2025.06.30.1", "2025.06.30"));
    EXPECT_FALSE(is_newer_engine_version("2025.06.30", "2025.06.30.1"));
    EXPECT_FALSE(is_newer_engine_version("2025.6.30", "2025.06.30"));
    // As text "10" sorts before "9"; compared as numbers, October comes after September.
    EXPECT_TRUE(is_newer_engine_version("2025.10.01", "2025.9.30"));
    EXPECT_TRUE(is_newer_engine_version("2025.01.01", "inconnue"));  // an unreadable version in use is older
    // An unreadable candidate is not newer, so it cannot replace a readable version.
    EXPECT_FALSE(is_newer_engine_version("latest", "2025.01.01"));
}

TEST(Manifest, FindsTheEngineLineOnly) {
    struct Case {
        std::string manifest;
        std::string expected;  // digest or error message
    };
    const std::string missing = "Le manifeste signé ne contient pas le moteur attendu.";
    // The name must match whole, so "yt-dlp.exe" and "yt-dlp_linux" are passed over. The digest
    // must be 64 lowercase digits: uppercase or 63 digits count as no engine line. A second line
    // for the engine is ambiguous even if it repeats the same digest or, like "zz", holds none. A
    // single byte that is not UTF-8 spoils the whole manifest, even after a good line.
    for (const Case& c : std::vector<Case>{
             {kDigestA + "  yt-dlp\n", kDigestA},
             {kDigestA + " *yt-dlp\r\n", kDigestA},
             {kDigestB + "  yt-dlp.exe\n" + kDigestB + "  yt-dlp_linux\n" + kDigestA + "  yt-dlp\n", kDigestA},
             {kDigestA + "\u00a0yt-dlp  \n", kDigestA},  // any Unicode white space separates
             {kDigestB + "  yt-dlp_macos\n", missing},
             {std::string(64, 'A') + "  yt-dlp\n", missing},
             {kDigestA.substr(1) + "  yt-dlp\n", missing},
             {"  yt-dlp\n", missing},
             {kDigestA + "yt-dlp\n", missing},
             {kDigestA + "  yt-dlp\n" + kDigestA + "  yt-dlp\n", "Manifeste ambigu : plusieurs sommes pour ce moteur."},
             {kDigestA + "  yt-dlp\n" + "zz *yt-dlp\n", "Manifeste ambigu : plusieurs sommes pour ce moteur."},
             {kDigestA + "  yt-dlp\n\xff", "Manifeste invalide"},
         }) {
        const auto found = find_manifest_digest(c.manifest);
        EXPECT_EQ(found ? *found : found.error().message, c.expected) << c.manifest;
    }
}

TEST(GpgvStatus, NeedsValidSigByTheKeyWithAStrongHash) {
    const std::string fpr = "AC0CBBE6848D6A873464AF4E57CF65933B5A7581";
    // Builds the status output of one signature. Only the signing fingerprint and the hash number
    // vary; the primary key fingerprint at the end stays the expected one.
    const auto line = [&](const std::string& key, const std::string& hash) {
        return "[GNUPG:] NEWSIG\n[GNUPG:] GOODSIG 57CF65933B5A7581 yt-dlp\n[GNUPG:] VALIDSIG " + key +
               " 2025-06-30 1751241600 0 4 0 1 " + hash + " 00 " + fpr + "\n";
    };
    // In OpenPGP's numbering 8, 9 and 10 are SHA-256, SHA-384 and SHA-512.
    EXPECT_TRUE(check_gpgv_status(line(fpr, "8"), fpr));
    EXPECT_TRUE(check_gpgv_status(line(fpr, "9"), fpr));
    EXPECT_TRUE(check_gpgv_status(line(fpr, "10"), fpr));
    EXPECT_FALSE(check_gpgv_status(line(fpr, "2"), fpr));  // SHA-1
    // The last field still names the expected key, so the match must be made on the first
    // fingerprint of VALIDSIG. The GOODSIG line, present as well, is not enough.
    EXPECT_FALSE(check_gpgv_status(line(std::string(40, 'B'), "10"), fpr));
    std::string lower = fpr;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF. The lowercase fingerprint is then refused: the comparison is exact.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_FALSE(check_gpgv_status(line(lower, "10"), fpr));
    EXPECT_FALSE(check_gpgv_status("[GNUPG:] VALIDSIG " + fpr + " 2025-06-30 1 0 4 0 1\n", fpr));  // too few fields
    EXPECT_FALSE(check_gpgv_status("", fpr));
}

TEST(Extractors, WholeLinesIgnoringAsciiCase) {
    // The carriage return before the newline is not part of the name, and the last line may lack
    // its newline, as in the next check.
    EXPECT_TRUE(has_extractor("generic\nYouTube:Tab\r\nyoutube\n", "youtube:tab"));
    EXPECT_TRUE(has_extractor("generic\nyoutube", "youtube"));
    // A leading space is part of the line and prevents a match, and "youtube:tab" does not stand
    // for "youtube".
    EXPECT_FALSE(has_extractor(" youtube\nyoutube:tab\n", "youtube"));
    EXPECT_FALSE(has_extractor("youtube:tab\n", "youtube"));
}

TEST(EngineStateFile, ReadsWhatIsValidAndRefusesTheRest) {
    const std::string corrupt = "État des mises à jour corrompu. Conservez state.json pour diagnostic.";
    const std::string release = R"({"version":"2025.06.30","digest":")" + kDigestA + R"("})";
    struct Case {
        std::string json;
        std::optional<EngineState> expected;  // nullopt: corrupt
    };
    // The same release as the JSON text above, for comparison with the parsed result.
    const Release r{"2025.06.30", kDigestA};
    // Missing members take their defaults and unknown ones are ignored, but a repeated key is
    // refused at any depth, even inside an unknown member. The same key in separate or nested
    // objects is fine: in the "extra" row only the object with "a" twice is at fault. Types are
    // strict, so 1 is not a boolean and 1.5 or -1 is not a time. The strings of a release are not
    // checked here: version "x" with digest "y" is read as it stands.
    for (const Case& c : std::vector<Case>{
             {"{}", EngineState{}},
             {" \n{\"active\":" + release + ",\"extra\":[1,2]}\t", EngineState{std::nullopt, r, std::nullopt, false}},
             {R"({"last_check":5,"rollback":true,"previous":)" + release + R"(,"active":null})",
              EngineState{5, std::nullopt, r, true}},
             {R"({"active":{"version":"x","digest":"y","more":1}})",
              EngineState{std::nullopt, Release{"x", "y"}, std::nullopt, false}},
             {R"({"active":)" + release + R"(,"previous":)" + release + "}", EngineState{std::nullopt, r, r, false}},
             {R"({"active":null,"active":null})", std::nullopt},
             {R"({"extra":[{"a":1},{"a":2,"b":{"a":3}},{"a":4,"a":5}]})", std::nullopt},
             {R"({"active":{"version":"a","version":"b","digest":"c"}})", std::nullopt},
             {R"({"active":{"version":"2025.06.30"}})", std::nullopt},
             {R"({"rollback":1})", std::nullopt},
             {R"({"last_check":-1})", std::nullopt},
             {R"({"last_check":1.5})", std::nullopt},
             {R"({"active":"2025.06.30"})", std::nullopt},
             {"{} {}", std::nullopt},
             {"[]", std::nullopt},
             {"{\"active\":", std::nullopt},
             {"", std::nullopt},
         }) {
        const auto state = parse_engine_state(c.json);
        if (c.expected) {
            ASSERT_TRUE(state.ok()) << c.json << ": " << state.error().message;
            EXPECT_EQ(*state, *c.expected) << c.json;
        } else {
            ASSERT_FALSE(state.ok()) << c.json;
            // Each refusal gives the same message, whatever the cause.
            EXPECT_EQ(state.error().message, corrupt);
        }
    }
}

TEST(EngineStateFile, WritesCompactInMemberOrder) {
    EXPECT_EQ(serialize_engine_state(EngineState{}),
              R"({"active":null,"previous":null,"rollback":false,"last_check":null})");
    // The check time comes first in the initializer but last in the JSON. Absent values are
    // written as null rather than left out, so all four keys appear in both results.
    EXPECT_EQ(serialize_engine_state(EngineState{1751241600, Release{"2025.06.30", kDigestA},
                                                 Release{"2025.01.15", kDigestB}, true}),
              R"({"active":{"version":"2025.06.30","digest":")" + kDigestA +
                  R"("},"previous":{"version":"2025.01.15","digest":")" + kDigestB +
                  R"("},"rollback":true,"last_check":1751241600})");
}

TEST(VersionFolder, NamesOnlyValidReleases) {
    EXPECT_EQ(*version_dir_name(Release{"2025.06.30", kDigestA}), "2025.06.30-" + kDigestA);
    // The folder name is built from stored text, so both parts are checked first: "../x" would
    // lead out of the versions' folder. The digests fail for an uppercase letter among 64
    // characters and for a 65th character.
    for (const Release& bad : {Release{"2025.06.30", std::string(63, 'a') + "A"}, Release{"../x", kDigestA},
                               Release{"2025.06.30", kDigestA + "a"}}) {
        const auto name = version_dir_name(bad);
        ASSERT_FALSE(name.ok());
        EXPECT_EQ(name.error().message, "Référence de moteur utilisateur invalide.");
    }
}

TEST(ReleaseJson, OnlyStablePublishedTags) {
    struct Case {
        std::string json;
        std::string expected;
    };
    const std::string unstable = "Seules les versions stables publiées sont acceptées.";
    // Both flags must be present and literally false; null, 0 or an absent "draft" is treated as
    // unstable. The tag must itself be a valid version, so a "v" prefix is refused. JSON of the
    // wrong shape, such as [1], gives the malformed version message, while text that is not JSON
    // has its own.
    for (const Case& c : std::vector<Case>{
             {R"({"tag_name":"2025.06.30","draft":false,"prerelease":false})", "2025.06.30"},
             {R"({"tag_name":"2025.06.30","prerelease":false})", unstable},
             {R"({"tag_name":"2025.06.30","draft":false,"prerelease":true})", unstable},
             {R"({"tag_name":"2025.06.30","draft":null,"prerelease":false})", unstable},
             {R"({"tag_name":"2025.06.30","draft":0,"prerelease":false})", unstable},
             {R"({"tag_name":"v2025.06.30","draft":false,"prerelease":false})", "Version officielle malformée"},
             {R"({"draft":false,"prerelease":false})", "Version officielle malformée"},
             {R"([1])", "Version officielle malformée"},
             {"<html>", "Réponse de version officielle invalide"},
         }) {
        const auto tag = stable_release_tag(c.json);
        EXPECT_EQ(tag ? *tag : tag.error().message, c.expected) << c.json;
    }
}

TEST(ReleaseAddresses, UseTheReleaseHosts) {
    EXPECT_EQ(latest_release_address(), "https://api.github.com/repos/yt-dlp/yt-dlp/releases/latest");
    // The tag and the file name go into the address unchanged, so the tag must be spelled just as
    // it was published, leading zeros included.
    EXPECT_EQ(release_file_address("2025.06.30", "SHA2-256SUMS.sig"),
              "https://github.com/yt-dlp/yt-dlp/releases/download/2025.06.30/SHA2-256SUMS.sig");
}

}  // namespace
}  // namespace brisquelle
