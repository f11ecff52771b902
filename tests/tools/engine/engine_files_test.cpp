// Engine files on a real disk: capped reads, durable writes, folders, staging, digests, state.json reads, the
// folder size and the built-in key.

#include <atomic>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fixtures/fixtures.h"
#include "tools/engine/engine_files.h"
#include "tools/engine/engine_operations.h"
#include "tools/engine/engine_state.h"
#include "tools/engine/release_key.h"

namespace brisquelle {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::read_file;
using testing::write_file;

// Builds real files, links, folders and a FIFO in a temporary folder made by each test, then calls
// the engine's file functions on them and compares the value or the exact error text. Failures
// come in two kinds: the engine's own French messages, and the system's English ones such as "File
// exists", passed through. The text below covers several causes at once, for the capped reader and
// for the state reader alike. The staging test also relies on a number that grows across calls
// within the process, so the order of its calls matters.
const std::string kTooBig = "Fichier de moteur absent, lié ou trop volumineux.";

// The limit is inclusive: 16384 bytes pass and 16385 do not. The link points at the file that
// passes, so its refusal can only come from being a link.
TEST(ReadCapped, HoldsTheLimitAndRefusesFoldersAndLinks) {
    TempDir dir;
    write_file(dir / "exact", std::string(16384, 'x'));
    write_file(dir / "over", std::string(16385, 'x'));
    fs::create_symlink(dir / "exact", dir / "link");
    fs::create_directory(dir / "folder");
    // A plain blocking open of a FIFO for reading waits until a writer appears, and none ever does
    // here, so a reader that opened it that way would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

    EXPECT_EQ(read_capped(dir / "exact", 16384)->size(), 16384u);
    for (const char* refused : {"over", "link", "folder", "fifo"}) {
        const auto read = read_capped(dir / refused, 16384);
        ASSERT_FALSE(read.ok()) << refused;
        EXPECT_EQ(read.error().message, kTooBig) << refused;
    }
    // A missing file keeps the system's own message, so a caller can tell it from a file that
    // exists but is refused.
    const auto missing = read_capped(dir / "missing", 16384);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "No such file or directory");
}

TEST(WriteDurable, CreatesANewFileOnly) {
    TempDir dir;
    ASSERT_TRUE(write_durable(dir / "new", "bytes").ok());
    EXPECT_EQ(read_file(dir / "new"), "bytes");
    // The second write must fail without touching the first content. Creation is exclusive, so a
    // caller that wants to replace a file has to go through another name.
    const auto again = write_durable(dir / "new", "other");
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().message, "File exists");
    EXPECT_EQ(read_file(dir / "new"), "bytes");
}

TEST(EngineFolders, RefuseLinksAndNameStagingFoldersUniquely) {
    TempDir dir;
    // Neither "a" nor "b" exists yet, so the missing parents are created too, unlike with
    // make_staging_dir below.
    ASSERT_TRUE(ensure_engine_dir(dir / "a" / "b").ok());
    fs::create_symlink(dir / "a", dir / "link");
    // The link leads to a valid folder, yet it is refused: the last component itself must be a
    // real directory.
    EXPECT_EQ(ensure_engine_dir(dir / "link").error().message, "Répertoire du moteur invalide.");

    const auto first = make_staging_dir(dir.path());
    const auto second = make_staging_dir(dir.path());
    ASSERT_TRUE(first.ok() && second.ok());
    // A staging name is ".stage-", the process id, a dash and a decimal number. The number is
    // captured so that two names can be compared.
    const std::regex name(R"(\.stage-)" + std::to_string(::getpid()) + R"(-(\d+))");
    std::smatch a, b;
    const std::string first_name = first->filename().string(), second_name = second->filename().string();
    ASSERT_TRUE(std::regex_match(first_name, a, name)) << first_name;
    ASSERT_TRUE(std::regex_match(second_name, b, name)) << second_name;
    // Consecutive calls take consecutive numbers, which holds only while nothing else in the
    // process makes a staging folder between the two.
    EXPECT_EQ(std::stoull(b[1]), std::stoull(a[1]) + 1);
    EXPECT_FALSE(make_staging_dir(dir / "missing").ok());  // parents are not created

    // Names left by an earlier process that had this id are passed over, not an error.
    const std::uint64_t next = std::stoull(b[1]) + 2;  // the failed call above took one number
    // If the first two calls took 0 and 1, the failed one took 2 and next is 3. Folders 3, 4 and 5
    // are then occupied, so the following call must settle on 6, which is next + 3.
    for (std::uint64_t n = next; n < next + 3; ++n) {
        fs::create_directory(dir / (".stage-" + std::to_string(::getpid()) + "-" + std::to_string(n)));
    }
    const auto past_them = make_staging_dir(dir.path());
    ASSERT_TRUE(past_them.ok()) << past_them.error().message;
    EXPECT_EQ(past_them->filename().string(), ".stage-" + std::to_string(::getpid()) + "-" + std::to_string(next + 3));

    // The path is copied out because the StagingFolder that knows it is gone by the time of the
    // check.
    fs::path kept;
    {
        // The inner scope ends the owner's life. Its destructor must remove the folder with the
        // file still inside, so a plain rmdir would not be enough.
        auto staging = StagingFolder::create(dir.path());
        ASSERT_TRUE(staging.ok());
        kept = staging->path();
        write_file(*staging / "inside", "x");
    }
    EXPECT_FALSE(fs::exists(kept));
}

TEST(HashEngineFile, DigestsAndStopsOnCancel) {
    TempDir dir;
    write_file(dir / "abc", "abc");
    // A null flag means the hash cannot be cancelled. The result is the SHA-256 digest in
    // lowercase hexadecimal, here the standard's known value for "abc".
    EXPECT_EQ(*hash_engine_file(dir / "abc", nullptr),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    fs::create_symlink(dir / "abc", dir / "link");
    EXPECT_EQ(hash_engine_file(dir / "link", nullptr).error().message, "Fichier du moteur invalide.");
    EXPECT_EQ(hash_engine_file(dir.path(), nullptr).error().message, "Fichier du moteur invalide.");
    // The flag is set before the call, so the 196608-byte file must give the cancellation error
    // and no digest.
    CancelFlag cancel{true};
    write_file(dir / "big", std::string(3 * 65536, 'z'));
    EXPECT_EQ(hash_engine_file(dir / "big", &cancel).error().message, "Chargement annulé.");
}

TEST(ReadEngineState, OnlyAMissingFileIsTheDefault) {
    TempDir dir;
    // With no state.json at all, the reader succeeds and returns a default state, which is the
    // normal case on a first start.
    EXPECT_EQ(*read_engine_state(dir.path()), EngineState{});

    // Leading spaces are valid JSON, so only the size decides: 32766 spaces and two braces make
    // exactly 32768 bytes, and one more space below crosses the limit.
    write_file(dir / "state.json", std::string(32768 - 2, ' ') + "{}");
    EXPECT_TRUE(read_engine_state(dir.path()).ok());
    write_file(dir / "state.json", std::string(32769 - 2, ' ') + "{}");
    EXPECT_EQ(read_engine_state(dir.path()).error().message, kTooBig);

    // A repeated key makes the file corrupt even though both values agree.
    write_file(dir / "state.json", R"({"active":null,"active":null})");
    EXPECT_EQ(read_engine_state(dir.path()).error().message,
              "État des mises à jour corrompu. Conservez state.json pour diagnostic.");
    // Reading must not repair or delete a corrupt file, since the message asks the user to keep it
    // for diagnosis.
    EXPECT_EQ(read_file(dir / "state.json"), R"({"active":null,"active":null})");

    // The name has to be freed before each new kind of entry is created under it. A folder in its
    // place counts as an error, not as an absent file.
    fs::remove(dir / "state.json");
    fs::create_directory(dir / "state.json");
    EXPECT_EQ(read_engine_state(dir.path()).error().message, kTooBig);
    fs::remove(dir / "state.json");
    fs::create_symlink(dir / "nowhere", dir / "state.json");  // a dangling link is not a missing file
    EXPECT_EQ(read_engine_state(dir.path()).error().message, kTooBig);
}

TEST(ReadEngineState, AnUnreadableFileIsAnError) {
    TempDir dir;
    // A failure root meets too: the engine folder is a file, so state.json cannot even be looked at.
    write_file(dir / "not-a-folder", "");
    // The lookup fails with a different error from "missing", so it must not fall back to the
    // default state.
    EXPECT_EQ(read_engine_state(dir / "not-a-folder").error().message, "Not a directory");

    // Root reads files whatever their mode, and no attribute hides a file from root: the rest is for other users.
    if (::geteuid() == 0) return;
    // Two denials follow: first the file has no read permission, then the file is readable again
    // but its folder cannot be searched. The folder gets its mode back at the end, as its content
    // could not be removed otherwise.
    write_file(dir / "state.json", "{}");
    ::chmod((dir / "state.json").c_str(), 0);
    EXPECT_EQ(read_engine_state(dir.path()).error().message, "Permission denied");
    ::chmod((dir / "state.json").c_str(), 0600);
    ::chmod(dir.path().c_str(), 0);  // the file cannot even be looked at
    EXPECT_EQ(read_engine_state(dir.path()).error().message, "Permission denied");
    ::chmod(dir.path().c_str(), 0700);
}

TEST(WriteEngineState, ReplacesTheFileAndLeavesNoStaging) {
    TempDir dir;
    EngineContext context;
    context.root = dir.path();
    // A value that differs from the default shows that the context's state is what reaches the
    // disk.
    context.state.rollback = true;
    ASSERT_TRUE(write_engine_state(context).ok());
    EXPECT_EQ(read_file(dir / "state.json"), R"({"active":null,"previous":null,"rollback":true,"last_check":null})");
    // Exactly one entry may remain, so a temporary file or staging folder left behind by the write
    // would make the count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(EngineDirSize, CountsFilesAndLinksWithoutFollowing) {
    TempDir dir;
    write_file(dir / "a", std::string(1000, 'a'));
    fs::create_directories(dir / "sub" / "deeper");
    write_file(dir / "sub" / "deeper" / "b", std::string(24, 'b'));
    fs::create_symlink(dir / "sub", dir / "link");  // counted with its own size, not its target's
    // A symbolic link's own size is the length of the target path it stores. The total is
    // therefore 1000 + 24 + that length; following the link would count the 24 bytes twice.
    const std::uint64_t link_size = fs::read_symlink(dir / "link").string().size();
    EXPECT_EQ(*engine_dir_size(dir.path()), 1024 + link_size);
    EXPECT_EQ(engine_dir_size(dir / "missing").error().message, "No such file or directory");
}

TEST(ReleaseKey, IsTheDearmoredRepositoryKey) {
    TempDir dir;
    // gpg turns the armored key of the source tree into binary packets, to be compared byte for
    // byte with those built into the program. GNUPGHOME points at the temporary folder, which
    // keeps the user's own keyring out of the test.
    const auto dearmored = testing::run_command(
        {"gpg", "--batch", "--output", (dir / "key.gpg").string(), "--dearmor",
         (testing::source_dir() / "data" / "yt-dlp-release-key.asc").string()},
        {"GNUPGHOME=" + dir.path().string()});
    ASSERT_EQ(dearmored.exit_code, 0) << dearmored.err;
    EXPECT_EQ(release_key_packets().size(), 1178u);
    EXPECT_EQ(std::string(release_key_packets()), read_file(dir / "key.gpg"));
    const auto shown = testing::run_command({"gpg", "--batch", "--with-colons", "--show-keys",
                                             (dir / "key.gpg").string()},
                                            {"GNUPGHOME=" + dir.path().string()});
    // In gpg's colon format the fingerprint is the tenth field of an "fpr" record, hence the nine
    // colons. The closing colon makes sure the whole fingerprint matches, not just its beginning.
    EXPECT_NE(shown.out.find("fpr:::::::::" + std::string(kReleaseKeyFingerprint) + ":"), std::string::npos)
        << shown.out;
}

}  // namespace
}  // namespace brisquelle
