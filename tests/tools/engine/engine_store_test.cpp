// The engine store's start-up selection with real gpgv, a per-run key and engines on disk; each test runs inside
// a test program folder so gpgv is found beside the executable.

#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "engine_support.h"
#include "platform/process.h"
#include "tools/engine/engine_files.h"
#include "tools/engine/engine_state.h"
#include "tools/engine/engine_verify.h"

namespace brisquelle {
namespace {

using namespace engine_testing;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Tests compare these texts whole with what the store returns, accents and spacing included, so a
// reworded message has to change in both places.
constexpr const char* kProvidedMissing =
    "Moteur yt-dlp fourni introuvable ou inutilisable. Aucune recherche de moteur système implicite.";
constexpr const char* kFallbackNotice =
    "Moteur utilisateur inutilisable : retour automatique à une version vérifiée ou au moteur fourni.";

// Goes through the program's own serializer, so tests can compare state.json byte for byte without
// knowing its layout. The check time is the first field of EngineState but the last argument here,
// so a test that doesn't need it can leave it out.
std::string state_json(const std::optional<Release>& active, const std::optional<Release>& previous, bool rollback,
                       std::optional<std::uint64_t> last_check = std::nullopt) {
    return serialize_engine_state(EngineState{last_check, active, previous, rollback});
}

// Each test gets its own folder, key and provided engine, prepares the disk as it needs, and only
// then calls open(), because the selection under test is made during opening.
class EngineStoreTest : public ::testing::Test {
protected:
    // Creates the engine root but neither versions/ nor tmp/ inside it: the store has to make
    // those itself. The provided engine sits outside the root, so wiping installed versions never
    // touches it.
    void SetUp() override {
        provided_ = write_provided_engine(dir_ / "program", "2024.01.01");
        root_ = dir_ / "engines" / "yt-dlp";
        fs::create_directories(root_);
    }
    // Hands the store the public half of key_, so only releases signed with key_ verify. Every
    // file a test wants the store to see must be written before this call.
    Result<std::unique_ptr<EngineStore>> open() { return EngineStore::open(test_setup(root_, provided_, key_)); }

    TempDir dir_;
    testing::GpgKey key_;
    fs::path provided_, root_;
};

TEST_F(EngineStoreTest, WithoutStateUsesTheProvidedEngineAndWritesNothing) {
    // A false result means this process is not the one inside the program folder, so the body must
    // stop here; the checks below need the gpgv that the folder provides.
    if (!testing::run_in_program_folder({})) return;
    auto store = open();
    ASSERT_TRUE(store.ok()) << store.error().message;
    const EngineSelection in_use = (*store)->selection();
    EXPECT_EQ(in_use.executable, provided_);
    EXPECT_EQ(in_use.version, "2024.01.01");
    EXPECT_EQ(in_use.source, "moteur fourni");
    // With nothing installed there is nothing to record, so opening must not create a state file.
    EXPECT_FALSE(fs::exists(root_ / "state.json"));
    EXPECT_TRUE(fs::is_directory(root_ / "versions") && fs::is_directory(root_ / "tmp"));
    EXPECT_EQ((*store)->temporary_folder(), root_ / "tmp");
    // The output is returned untrimmed, which is why the newline added by the script's echo is
    // part of the expected text.
    EXPECT_EQ(*(*store)->run({"--version"}, 8, nullptr), "2024.01.01\n");
}

// What an operation killed midway left is removed when a store opens: the staging folders of processes that no
// longer run. Those of running processes, this one's included, and other names stay.
TEST_F(EngineStoreTest, StagingFoldersOfEndedProcessesAreRemovedAtOpening) {
    // A process that really ran and ended gives a pid that was valid a moment ago, instead of an
    // invented number that might belong to something running.
    auto ended = spawn_process({.argv = {"/bin/true"}});
    ASSERT_TRUE(ended.ok());
    const pid_t dead = ended->pid();
    // Waiting matters: until its parent collects it, an ended child remains as a zombie that still
    // holds its pid.
    ASSERT_TRUE(ended->wait().ok());
    // Sleeps far longer than the opening takes, so its pid is still in use when the store looks at
    // the folders.
    auto running = spawn_process({.argv = {"/bin/sleep", "60"}});
    ASSERT_TRUE(running.ok());
    // Gives the full staging name, for instance .stage-4242-17 for pid 4242 and counter 17.
    const auto stage = [](pid_t pid, int n) { return ".stage-" + std::to_string(pid) + "-" + std::to_string(n); };
    struct Case {
        std::string name;
        bool stays;
    };
    // The first two differ only in the counter, which must not matter. The last three carry the
    // dead pid but break the pattern in one place each: no counter, a counter that is not a
    // number, no leading dot. They must stay, since removal goes by the exact form of the name.
    const std::vector<Case> cases = {
        {stage(dead, 0), false},
        {stage(dead, 17), false},
        {stage(running->pid(), 0), true},
        {stage(::getpid(), 0), true},
        {stage(1, 0), true},  // init: running, and another user's unless the tests run as root
        {".stage-" + std::to_string(dead), true},
        {".stage-" + std::to_string(dead) + "-x", true},
        {"stage-" + std::to_string(dead) + "-0", true},
    };
    for (const Case& c : cases) {
        fs::create_directory(root_ / c.name);
        // One MiB of content makes each folder non-empty, so removing it takes a recursive delete.
        write_file(root_ / c.name / "yt-dlp", std::string(1 << 20, 'x'));
    }
    // No state.json exists, so there is no installed version to verify and this test does not need
    // the program folder.
    auto store = open();
    ASSERT_TRUE(store.ok()) << store.error().message;
    for (const Case& c : cases) EXPECT_EQ(fs::exists(root_ / c.name), c.stays) << c.name;
}

TEST_F(EngineStoreTest, AVerifiedActiveVersionIsUsedAsIs) {
    if (!testing::run_in_program_folder({})) return;
    const SignedRelease active = make_release(key_, "2025.06.30");
    const fs::path folder = install_version(root_, active);
    // Rollback is allowed although no previous release is recorded: the step back then leads to
    // the provided engine.
    const std::string state = state_json(active.release(), std::nullopt, true, 1751241600);
    write_file(root_ / "state.json", state);
    auto store = open();
    ASSERT_TRUE(store.ok()) << store.error().message;
    EXPECT_EQ((*store)->selection().executable, folder / "yt-dlp");
    EXPECT_EQ((*store)->selection().source, "version utilisateur validée");
    // The bytes are unchanged, check time included: a selection that needed no fallback leaves the
    // record alone.
    EXPECT_EQ(read_file(root_ / "state.json"), state);
    EXPECT_FALSE((*store)->lock_context()->notice.has_value());
}

TEST_F(EngineStoreTest, FallsBackToTheVerifiedPreviousVersion) {
    if (!testing::run_in_program_folder({})) return;
    const SignedRelease active = make_release(key_, "2025.06.30");
    const SignedRelease previous = make_release(key_, "2025.01.15");
    // install_version returns the folder it made, so this line installs and deletes at once; the
    // state written below still names the version.
    fs::remove_all(install_version(root_, active));  // the active folder was deleted
    const fs::path kept = install_version(root_, previous);
    write_file(root_ / "state.json", state_json(active.release(), previous.release(), true, 42));
    auto store = open();
    ASSERT_TRUE(store.ok()) << store.error().message;
    EXPECT_EQ((*store)->selection().executable, kept / "yt-dlp");
    EXPECT_EQ((*store)->selection().version, "2025.01.15");
    // The fallback is made permanent: previous moves into the active place, its own place empties
    // and rollback is switched off, while the check time 42 is carried over.
    EXPECT_EQ(read_file(root_ / "state.json"), state_json(previous.release(), std::nullopt, false, 42));
    EXPECT_EQ((*store)->lock_context()->notice, kFallbackNotice);
}

TEST_F(EngineStoreTest, FallsBackToTheProvidedEngineWhenBothVersionsFail) {
    if (!testing::run_in_program_folder({})) return;
    const SignedRelease active = make_release(key_, "2025.06.30");
    const SignedRelease previous = make_release(key_, "2025.01.15");
    const fs::path active_folder = install_version(root_, active);
    // The added shell comment changes the digest but not the behaviour: the script still answers
    // 2025.06.30, so asking it for its version would not reveal the change.
    write_file(active_folder / "yt-dlp", engine_script("2025.06.30") + "# another build\n");
    install_version(root_, previous);
    // Engine and manifest of the previous version stay intact and agree with each other, so only
    // the signature check can turn it down. The temporary GpgKey is a second key, unknown to the
    // store.
    write_file(root_ / "versions" / (previous.version + "-" + previous.digest) / "SHA2-256SUMS.sig",
               testing::GpgKey().sign_detached(previous.manifest));  // signed by someone else
    write_file(root_ / "state.json", state_json(active.release(), previous.release(), true));
    auto store = open();
    ASSERT_TRUE(store.ok()) << store.error().message;
    EXPECT_EQ((*store)->selection().source, "moteur fourni");
    // Both references are cleared, so the next opening starts from the provided engine without
    // trying these versions again.
    EXPECT_EQ(read_file(root_ / "state.json"), state_json(std::nullopt, std::nullopt, false));
    EXPECT_TRUE(fs::exists(active_folder / "yt-dlp"));  // unusable folders stay on disk
}

TEST_F(EngineStoreTest, InstalledVersionsThatFailVerificationSayWhy) {
    if (!testing::run_in_program_folder({})) return;
    // Fills in by hand the fields that an opened store would supply, because the test calls
    // validate_user_version directly to see the exact reason, which the store's fallback replaces
    // with a general notice.
    EngineContext context;
    context.root = root_;
    context.release_key = key_.public_key_binary();
    context.key_fingerprint = key_.fingerprint();
    const SignedRelease release = make_release(key_, "2025.06.30");
    const std::string name = release.version + "-" + release.digest;
    const fs::path folder = root_ / "versions" / name;
    // No store opens in this test, so the tmp folder it would have created is made here.
    fs::create_directories(root_ / "tmp");

    struct Case {
        const char* what;
        std::function<void()> damage;
        std::string expected;
    };
    // Every damage leaves the rest of the installation valid, so each message can be traced to one
    // check. The extra newline in the manifest, for example, keeps the engine's digest line
    // readable and breaks only the signature.
    const std::vector<Case> cases = {
        {"engine replaced by another build",
         [&] { write_file(folder / "yt-dlp", engine_script("2025.06.30") + "#\n"); },
         "Intégrité du moteur utilisateur incorrecte."},
        {"version folder is a link to a real folder",
         [&] {
             // The files behind the link are the genuine ones; it is the link in place of a folder
             // that must be refused.
             fs::rename(folder, root_ / "elsewhere");
             fs::create_directory_symlink(root_ / "elsewhere", folder);
         },
         "Répertoire de version invalide."},
        {"manifest changed after signing",
         [&] { write_file(folder / "SHA2-256SUMS", release.manifest + "\n"); },
         "Signature yt-dlp invalide ou vérificateur GPG indisponible. Mise à jour refusée."},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh installation. Removing versions/ deletes a link left by an
        // earlier case without following it, so the folder it pointed to has to be removed
        // separately, or the next rename onto that name would fail.
        fs::remove_all(root_ / "versions");
        fs::remove_all(root_ / "elsewhere");
        install_version(root_, release);
        c.damage();
        const auto checked = validate_user_version(context, release.release(), nullptr);
        ASSERT_FALSE(checked.ok()) << c.what;
        EXPECT_EQ(checked.error().message, c.expected) << c.what;
    }
    fs::remove_all(root_ / "versions");
    // Digest and signature of this release are right, so it gets past those checks and is refused
    // for what it lists: generic alone, without the YouTube extractors.
    const SignedRelease bare = make_release(key_, "2025.06.30", false);
    install_version(root_, bare);
    EXPECT_EQ(validate_user_version(context, bare.release(), nullptr).error().message,
              "Les extracteurs YouTube requis sont absents. Version précédente conservée.");
    // The digest has the right length, 64, but uppercase letters, while the digests made here are
    // lowercase hex. The answer concerns the reference itself, not a folder that was not found.
    EXPECT_EQ(validate_user_version(context, Release{"2025.06.30", std::string(64, 'A')}, nullptr).error().message,
              "Référence de moteur utilisateur invalide.");
    std::size_t staging_left = 0;
    for (const auto& entry : fs::directory_iterator(root_)) {
        // rfind with position 0 can match only at the start, so this adds one for each name with
        // the staging prefix. Validation must clear its staging folders after failures too.
        staging_left += entry.path().filename().string().rfind(".stage-", 0) == 0;
    }
    EXPECT_EQ(staging_left, 0u);
}

TEST_F(EngineStoreTest, ACancelledSignatureCheckSaysSoAndBlamesNeitherReleaseNorVerifier) {
    if (!testing::run_in_program_folder({})) return;
    EngineContext context;
    context.root = root_;
    context.release_key = key_.public_key_binary();
    context.key_fingerprint = key_.fingerprint();
    fs::create_directories(root_ / "tmp");
    const SignedRelease release = make_release(key_, "2025.06.30");
    const fs::path folder = install_version(root_, release);
    // Holds only the manifest and its signature. The engine file is left out because the signature
    // covers the manifest, and the final check below passes without it.
    auto staging = StagingFolder::create(root_);
    ASSERT_TRUE(staging.ok()) << staging.error().message;
    fs::copy_file(folder / "SHA2-256SUMS", *staging / "SHA2-256SUMS");
    fs::copy_file(folder / "SHA2-256SUMS.sig", *staging / "SHA2-256SUMS.sig");

    // Set before the call, so the cancellation does not depend on timing.
    CancelFlag cancel{true};
    const Status cancelled =
        verify_signature_gpgv(staging->path(), context.release_key, context.key_fingerprint, &cancel);
    ASSERT_FALSE(cancelled.ok());
    EXPECT_EQ(cancelled.error().message, "Chargement annulé.");
    // A separate code matters to callers: a missing verifier makes the store use the provided
    // engine for the session, and a cancelled check must not be taken for that.
    EXPECT_NE(cancelled.error().code, kSignatureVerifierUnavailable);
    // The same files and key pass once the flag is cleared, which shows that the flag alone caused
    // the refusal above.
    cancel = false;
    EXPECT_TRUE(verify_signature_gpgv(staging->path(), context.release_key, context.key_fingerprint, &cancel).ok());
}

TEST_F(EngineStoreTest, AnotherProcessHoldingTheLockMakesTheFallbackFail) {
    if (!testing::run_in_program_folder({})) return;
    // An active version missing from disk forces a fallback, and a fallback rewrites state.json,
    // for which the store needs the lock.
    const SignedRelease active = make_release(key_, "2025.06.30");  // recorded, never installed
    const std::string state = state_json(active.release(), std::nullopt, true);
    write_file(root_ / "state.json", state);
    SpawnOptions holder;
    // flock starts the shell only after it has the lock and keeps it while the shell runs, so the
    // echoed word proves the lock is held and the sleep keeps it held during open().
    holder.argv = {"/usr/bin/flock", "--exclusive", (root_ / "update.lock").string(), "-c", "echo held; sleep 60"};
    holder.capture_stdout = true;
    auto child = spawn_process(holder);
    ASSERT_TRUE(child.ok()) << child.error().message;
    char held[5] = {};
    ASSERT_EQ(::read(child->stdout_pipe().get(), held, 4), 4);  // the lock is taken once this arrives
    auto store = open();
    ASSERT_FALSE(store.ok());
    EXPECT_EQ(store.error().message, "Une autre instance modifie le moteur. Réessayez après son opération.");
    // Without the lock nothing may be written, so the record still names the missing version and a
    // later opening can repair it.
    EXPECT_EQ(read_file(root_ / "state.json"), state);
}

TEST_F(EngineStoreTest, AStateThatDoesNotReadFailsTheStoreAndStaysAsItIs) {
    if (!testing::run_in_program_folder({})) return;
    const std::string corrupt_text = "État des mises à jour corrompu. Conservez state.json pour diagnostic.";
    const std::string refused_file = "Fichier de moteur absent, lié ou trop volumineux.";
    // Carries a check time, so this content can be told apart from an empty default state.
    const std::string valid = state_json(std::nullopt, std::nullopt, false, 42);
    const fs::path state = root_ / "state.json";
    const fs::path elsewhere = dir_ / "elsewhere.json";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string expected;
    };
    // Spaces after a JSON value are legal, so the oversized case can be refused only for its size.
    // Likewise the link points to a valid state, so only being a link can count against it.
    const std::vector<Case> cases = {
        {"a member named twice",
         [&] { write_file(state, R"({"active":null,"active":{"version":"2025.06.30","digest":"x"}})"); },
         corrupt_text},
        {"bytes after the value", [&] { write_file(state, valid + "x"); }, corrupt_text},
        {"valid but over 32 KiB", [&] { write_file(state, valid + std::string(kStateFileCap, ' ')); }, refused_file},
        {"a link to a valid state",
         [&] {
             write_file(elsewhere, valid);
             fs::create_symlink(elsewhere, state);
         },
         refused_file},
        {"a folder", [&] { fs::create_directory(state); }, refused_file},
    };
    for (const Case& c : cases) {
        // Also handles the link and the folder that cases leave behind; for a link it removes the
        // link and keeps its target.
        fs::remove_all(state);
        c.make();
        // symlink_status describes the link itself, where status would report the target and miss
        // a link replaced by a regular file.
        const auto before = fs::symlink_status(state).type();
        // Stays empty for the link and the folder, so the comparison of contents below runs only
        // for the regular files.
        const std::string bytes = fs::is_regular_file(fs::symlink_status(state)) ? read_file(state) : "";
        auto store = open();
        ASSERT_FALSE(store.ok()) << c.what;
        EXPECT_EQ(store.error().message, c.expected) << c.what;
        EXPECT_EQ(fs::symlink_status(state).type(), before) << c.what;
        if (!bytes.empty()) {
            EXPECT_EQ(read_file(state), bytes) << c.what;
        }
    }
    // Confirms that nothing was written through the link to the file behind it.
    EXPECT_EQ(read_file(elsewhere), valid);
}

TEST_F(EngineStoreTest, WithoutAVerifierTheRecordOfInstalledVersionsIsKept) {
    testing::ProgramFolderSetup setup;
    // The folder is set up as for the other tests, except that gpgv is not placed in it.
    setup.link_gpgv = false;
    if (!testing::run_in_program_folder(setup)) return;
    const SignedRelease active = make_release(key_, "2025.06.30");
    const SignedRelease previous = make_release(key_, "2025.01.15");
    // Both versions are intact. Being unable to check them does not prove them bad, so the store
    // must not clear them from the record as it does after a failed check.
    install_version(root_, active);
    install_version(root_, previous);
    const std::string state = state_json(active.release(), previous.release(), true, 7);
    write_file(root_ / "state.json", state);
    auto store = open();
    ASSERT_TRUE(store.ok()) << store.error().message;
    EXPECT_EQ((*store)->selection().source, "moteur fourni");
    // Active, previous, rollback and check time all survive, so a later session with a verifier
    // can use the installed versions again.
    EXPECT_EQ(read_file(root_ / "state.json"), state);
    EXPECT_EQ((*store)->lock_context()->notice,
              "Vérificateur GPG indisponible : moteur fourni utilisé pour cette session ; versions installées "
              "conservées.");
}

TEST_F(EngineStoreTest, WithoutAnyEngineTheStoreFails) {
    if (!testing::run_in_program_folder({})) return;
    // With no state and no provided file there is nothing left to select. Opening must then fail
    // instead of looking for an engine elsewhere on the system.
    fs::remove(provided_);
    auto store = open();
    ASSERT_FALSE(store.ok());
    EXPECT_EQ(store.error().message, kProvidedMissing);
}

}  // namespace
}  // namespace brisquelle
