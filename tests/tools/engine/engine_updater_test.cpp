// Check, install and rollback against the loopback release service, with real curl, real gpgv and a per-run key,
// run inside a test program folder whose curl reaches the fixture server under the real host names.

#include <functional>
#include <future>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine_support.h"
#include "tools/engine/engine_state.h"
#include "tools/engine/engine_updater.h"

namespace brisquelle {
namespace {

using namespace engine_testing;
using namespace std::chrono_literals;
using testing::read_file;
using testing::SiteCase;
using testing::TempDir;
using testing::write_file;

// Sorted because directory iteration has no fixed order. Names starting with a dot are included,
// so a forgotten staging folder shows up in the comparisons.
std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test runs in two processes. The outer one owns the fixture server and starts the program
// folder; the inner one attaches to that server, opens the store and runs the test body.
class EngineUpdaterTest : public ::testing::Test {
protected:
    // `before_store` prepares the engine folder before the store opens it.
    bool enter_program_folder(const std::function<void()>& before_store = {}) {
        // The inner process. Paths are set before before_store runs, since that function uses
        // them, and the store opens last because it reads the state and the installed versions at
        // that moment.
        if (testing::in_program_folder()) {
            site_ = testing::SiteServer::attach_from_environment();
            root_ = dir_ / "engines" / "yt-dlp";
            provided_ = write_provided_engine(dir_ / "program", "2024.01.01");
            if (before_store) before_store();
            auto store = EngineStore::open(test_setup(root_, provided_, key_));
            EXPECT_TRUE(store.ok()) << store.error().message;
            if (store) store_ = std::move(store).value();
            return store_ != nullptr;
        }
        // The outer process. The server starts without answers; the inner process supplies them
        // with set_cases. The setup only points to the server, which therefore has to live until
        // the run returns.
        testing::SiteServer site({});
        testing::ProgramFolderSetup setup;
        setup.site = &site;
        testing::run_in_program_folder(setup);
        // False makes the outer process skip the test body, which has neither a store nor an
        // attached server there.
        return false;
    }
    // Takes exactly one report, so tests must call it once for each answer they expect, in order.
    // On a timeout or another kind of report it returns a blank status, and the caller's
    // comparisons fail instead of the test crashing.
    EngineStatus next_status(EngineUpdater& updater) {
        auto report = updater.reports().receive_for(120s);
        EXPECT_TRUE(report.has_value());
        if (!report || !std::holds_alternative<EngineStatus>(*report)) return {};
        return std::get<EngineStatus>(*report);
    }
    std::string state() { return read_file(root_ / "state.json"); }
    // Needs a state with a recorded check: both the result and the optional time are read without
    // a test.
    std::uint64_t last_check() { return *read_engine_state(root_)->last_check; }

    TempDir dir_;
    testing::GpgKey key_;
    std::unique_ptr<testing::SiteServer> site_;
    fs::path root_, provided_;
    // Declared last so that it is destroyed first, while its folder still exists.
    std::unique_ptr<EngineStore> store_;
};

TEST_F(EngineUpdaterTest, ChecksInstallsAndRollsBack) {
    if (!enter_program_folder()) return;
    const SignedRelease release = make_release(key_, "2025.06.30");
    site_->set_cases(release_cases(release, release.engine));
    // The updater borrows the store through this function, and the fixture keeps ownership. The
    // updater is local to the test, so it is gone before store_ is destroyed.
    auto started = EngineUpdater::start([this]() -> Result<EngineStore*> { return store_.get(); });
    ASSERT_TRUE(started.ok());
    EngineUpdater& updater = **started;

    // This first status arrives without any command and must be taken off the queue before the
    // answers to commands can be read.
    EXPECT_EQ(next_status(updater), (EngineStatus{"2024.01.01 · moteur fourni", "Jamais",
                                                  "Vérification en ligne uniquement sur votre demande.", false, false}));

    // Nothing has been checked yet, so no update is pending. The refusal comes as a status and the
    // worker goes on to take further commands.
    ASSERT_TRUE(updater.request(EngineCommand::Install).ok());
    EXPECT_EQ(next_status(updater).message, "Mise à jour : Recherchez d’abord une mise à jour.");

    ASSERT_TRUE(updater.request(EngineCommand::Check).ok());
    EngineStatus checked = next_status(updater);
    EXPECT_EQ(checked.message, "Version 2025.06.30 disponible, manifeste signé vérifié. Installation sur votre demande.");
    EXPECT_TRUE(checked.update_available);
    EXPECT_TRUE(std::regex_match(checked.last_check_text, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d UTC)")))
        << checked.last_check_text;
    // The time of the check is not known in advance, so it is read back from disk and used in the
    // later comparisons of the whole state.
    const std::uint64_t checked_at = last_check();
    EXPECT_EQ(state(), serialize_engine_state(EngineState{checked_at, std::nullopt, std::nullopt, false}));
    // A check verifies the manifest and records the time but installs nothing.
    EXPECT_TRUE(listing(root_ / "versions").empty());

    ASSERT_TRUE(updater.request(EngineCommand::Install).ok());
    // The displayed check time must equal the one before: installing does not count as a check.
    EXPECT_EQ(next_status(updater),
              (EngineStatus{"2025.06.30 · version utilisateur validée", checked.last_check_text,
                            "Moteur installé. Il sera utilisé pour les prochaines opérations ; lecture inchangée.",
                            false, true}));
    const std::string folder_name = "2025.06.30-" + release.digest;
    EXPECT_EQ(listing(root_ / "versions"), std::vector<std::string>{folder_name});
    EXPECT_EQ(listing(root_ / "versions" / folder_name),
              (std::vector<std::string>{"SHA2-256SUMS", "SHA2-256SUMS.sig", "yt-dlp"}));
    EXPECT_EQ(read_file(root_ / "versions" / folder_name / "yt-dlp"), release.engine);
    // The engine replaced was the provided one, which has no release to record. Previous therefore
    // stays empty, and rollback being true is what offers the way back.
    EXPECT_EQ(state(), serialize_engine_state(EngineState{checked_at, release.release(), std::nullopt, true}));
    EXPECT_EQ(*store_->run({"--version"}, 8, nullptr), "2025.06.30\n");
    EXPECT_EQ(listing(root_), (std::vector<std::string>{"state.json", "tmp", "update.lock", "versions"}));

    // The comparison now uses the installed 2025.06.30, so the same answers from the service no
    // longer offer an update.
    ASSERT_TRUE(updater.request(EngineCommand::Check).ok());
    EXPECT_EQ(next_status(updater).message, "Le moteur est à jour pour le canal stable.");

    // The second check may have recorded a later time, so the earlier value can no longer be used.
    const std::uint64_t rechecked_at = last_check();

    ASSERT_TRUE(updater.request(EngineCommand::Rollback).ok());
    EngineStatus rolled = next_status(updater);
    EXPECT_EQ(rolled.version_text, "2024.01.01 · moteur fourni");
    EXPECT_EQ(rolled.message, "Version précédente restaurée ; lecture inchangée.");
    EXPECT_TRUE(rolled.rollback_available);
    // Rolling back swaps the two places: active becomes empty, meaning the provided engine, and
    // the release moves to previous, from where it can be restored.
    EXPECT_EQ(state(), serialize_engine_state(EngineState{rechecked_at, std::nullopt, release.release(), true}));
    EXPECT_EQ(*store_->run({"--version"}, 8, nullptr), "2024.01.01\n");

    // A second rollback undoes the first and brings the installed version back from disk, with the
    // state as it was after the install.
    ASSERT_TRUE(updater.request(EngineCommand::Rollback).ok());
    EXPECT_EQ(next_status(updater).version_text, "2025.06.30 · version utilisateur validée");
    EXPECT_EQ(state(), serialize_engine_state(EngineState{rechecked_at, release.release(), std::nullopt, true}));
    EXPECT_EQ(listing(root_ / "versions"), std::vector<std::string>{folder_name});

    // The server's request log shows that the engine was fetched by following the redirect to the
    // asset host.
    bool redirected = false;
    for (const auto& request : testing::site_requests_in_child()) {
        redirected |= request.host == "objects.githubusercontent.com" && request.path == "/assets/yt-dlp-2025.06.30";
    }
    EXPECT_TRUE(redirected);
}

// A previous version whose folder was deleted is no longer offered once a rollback finds it gone, and the answer
// says why in French; the engine in use stays.
TEST_F(EngineUpdaterTest, ARollbackToADeletedVersionSaysSoAndIsNoLongerOffered) {
    const SignedRelease active = make_release(key_, "2025.06.30");
    const SignedRelease previous = make_release(key_, "2025.05.01");
    fs::path previous_folder;
    // Both versions are on disk and in the state before the store opens, so it starts with a
    // usable active version and a rollback to offer.
    if (!enter_program_folder([&] {
            install_version(root_, active);
            previous_folder = install_version(root_, previous);
            write_file(root_ / "state.json",
                       serialize_engine_state(EngineState{42, active.release(), previous.release(), true}));
        })) {
        return;
    }
    // Deleted only after the opening, so the store still believes in the previous version and
    // finds out during the rollback.
    fs::remove_all(previous_folder);
    auto started = EngineUpdater::start([this]() -> Result<EngineStore*> { return store_.get(); });
    ASSERT_TRUE(started.ok());
    EngineUpdater& updater = **started;
    EXPECT_TRUE(next_status(updater).rollback_available);

    ASSERT_TRUE(updater.request(EngineCommand::Rollback).ok());
    const EngineStatus refused = next_status(updater);
    EXPECT_EQ(refused.message, "Mise à jour : Version précédente supprimée du disque ; retour impossible.");
    EXPECT_FALSE(refused.rollback_available);
    EXPECT_EQ(refused.version_text, "2025.06.30 · version utilisateur validée");
    // The dead reference is dropped and rollback is switched off, while the active version and the
    // check time 42 remain.
    EXPECT_EQ(state(), serialize_engine_state(EngineState{42, active.release(), std::nullopt, false}));

    // The message differs this time: the first attempt found a recorded version missing, and now
    // none is recorded.
    ASSERT_TRUE(updater.request(EngineCommand::Rollback).ok());
    EXPECT_EQ(next_status(updater).message, "Mise à jour : Aucune version précédente disponible.");
    EXPECT_EQ(*store_->run({"--version"}, 8, nullptr), "2025.06.30\n");
}

TEST_F(EngineUpdaterTest, FailedInstallsKeepTheEngineAndThePendingUpdate) {
    if (!enter_program_folder()) return;
    const SignedRelease release = make_release(key_, "2025.06.30");
    // Manifest and signature are genuine and only the served bytes differ, so the check succeeds
    // and the fault appears after the download.
    site_->set_cases(release_cases(release, engine_script("2025.06.30") + "# tampered\n"));
    // The test calls the check and the install directly, without the updater's worker, so that it
    // can look at the pending update in the context.
    auto context = store_->lock_context();
    ASSERT_EQ(*check_engine_update(*context, store_->selection().version, nullptr),
              "Version 2025.06.30 disponible, manifeste signé vérifié. Installation sur votre demande.");
    const std::string checked_state = state();
    const auto install = [&] {
        auto installed = install_engine_update(*store_, context, nullptr);
        EXPECT_FALSE(installed.ok());
        return installed ? std::string() : installed.error().message;
    };
    // Counts requests for the release path on the web host. The asset path ends in
    // yt-dlp-2025.06.30 and is not counted, so one download adds one.
    const auto engine_downloads = [] {
        int count = 0;
        for (const auto& request : testing::site_requests_in_child()) count += request.path.ends_with("/yt-dlp");
        return count;
    };

    EXPECT_EQ(install(), "Téléchargement corrompu : somme SHA256 incorrecte. Moteur actuel conservé.");
    EXPECT_EQ(engine_downloads(), 1);

    // The versions budget counts the new engine at its 64 MiB cap: 192 MiB already used still fits.
    const fs::path filler = root_ / "versions" / "filler";
    write_file(filler, "");
    // Growing an empty file this way makes it sparse: it reports 192 MiB while hardly using disk
    // space. With the cap of 64 MiB that makes exactly 256 MiB, the limit named in the message.
    ASSERT_EQ(::truncate(filler.c_str(), 192ll << 20), 0);
    EXPECT_EQ(install(), "Téléchargement corrompu : somme SHA256 incorrecte. Moteur actuel conservé.");
    EXPECT_EQ(engine_downloads(), 2);
    // 193 + 64 = 257 MiB, one over the budget.
    ASSERT_EQ(::truncate(filler.c_str(), 193ll << 20), 0);
    EXPECT_EQ(install(), "Budget de stockage du moteur atteint (256 Mio). Conservez les versions active/précédente ; "
                         "voir la procédure de nettoyage hors application.");
    EXPECT_EQ(engine_downloads(), 2);  // stopped before any download
    // Removed so that the listing below shows only what the failed installs left in versions/.
    fs::remove(filler);

    // The pending update survives the failures, so an install can be tried again without another
    // check.
    EXPECT_TRUE(context->pending.has_value());
    EXPECT_EQ(store_->selection().source, "moteur fourni");
    EXPECT_EQ(state(), checked_state);
    EXPECT_TRUE(listing(root_ / "versions").empty());
    EXPECT_EQ(listing(root_), (std::vector<std::string>{"state.json", "tmp", "update.lock", "versions"}));
}

TEST_F(EngineUpdaterTest, AReadOnlyVersionsFolderFailsTheInstallCleanly) {
    if (!enter_program_folder()) return;
    const SignedRelease release = make_release(key_, "2025.06.30");
    site_->set_cases(release_cases(release, release.engine));
    auto context = store_->lock_context();
    ASSERT_TRUE(check_engine_update(*context, store_->selection().version, nullptr).ok());
    const std::string checked_state = state();
    const fs::path versions = root_ / "versions";
    // Root writes into folders whatever their mode; the immutable attribute stops root too, with EPERM.
    const bool as_root = ::geteuid() == 0;
    std::string why;
    // Making a folder immutable can fail even for root; the test then skips and gives the reason,
    // because without the guard the install would succeed.
    std::optional<testing::ImmutableGuard> immutable =
        as_root ? testing::ImmutableGuard::make(versions, &why) : std::nullopt;
    if (as_root && !immutable) GTEST_SKIP() << why;
    if (!as_root) ::chmod(versions.c_str(), 0555);
    const auto installed = install_engine_update(*store_, context, nullptr);
    // Protection is lifted before the first ASSERT, which may leave the test early and would
    // otherwise leave the folder locked.
    immutable.reset();
    if (!as_root) ::chmod(versions.c_str(), 0755);
    ASSERT_FALSE(installed.ok());
    // The system's own error text is passed on: EPERM for the immutable attribute, EACCES for the
    // missing write permission.
    EXPECT_EQ(installed.error().message, as_root ? "Operation not permitted" : "Permission denied");
    EXPECT_TRUE(context->pending.has_value());
    EXPECT_EQ(state(), checked_state);
    EXPECT_EQ(store_->selection().source, "moteur fourni");
    // No staging folder appears here, so the failed install removed what it had prepared.
    EXPECT_EQ(listing(root_), (std::vector<std::string>{"state.json", "tmp", "update.lock", "versions"}));
}

TEST_F(EngineUpdaterTest, RefusalsOfTheCheck) {
    if (!enter_program_folder()) return;
    const SignedRelease release = make_release(key_, "2025.06.30");
    auto context = store_->lock_context();
    struct Case {
        const char* what;
        std::function<void(std::vector<SiteCase>&)> change;
        std::string expected;
    };
    // Changes go by position in release_cases: 0 is the release JSON, 2 the signature. A missing
    // draft field must not count as false, and 2024.1.1 must equal 2024.01.01 because the parts
    // are compared as numbers.
    const std::vector<Case> cases = {
        {"draft missing", [](auto& c) { c[0].body = R"({"tag_name":"2025.06.30","prerelease":false})"; },
         "Seules les versions stables publiées sont acceptées."},
        {"same numbers as the engine in use",
         [](auto& c) { c[0].body = R"({"tag_name":"2024.1.1","draft":false,"prerelease":false})"; },
         "Le moteur est à jour pour le canal stable."},
        {"signed by another key", [&](auto& c) { c[2].body = testing::GpgKey().sign_detached(release.manifest); },
         "Signature yt-dlp invalide ou vérificateur GPG indisponible. Mise à jour refusée."},
        {"service down", [](auto& c) { c[0].status = 500; },
         "La source officielle a refusé le téléchargement ; moteur inchangé."},
    };
    for (const Case& c : cases) {
        auto table = release_cases(release, release.engine);
        c.change(table);
        site_->set_cases(table);
        // Cleared before each check, so a time found on disk afterwards was written by this check
        // and not by an earlier case.
        context->state.last_check.reset();
        const auto checked = check_engine_update(*context, store_->selection().version, nullptr);
        // The expected text may be a normal answer or an error, so both are reduced to their
        // message.
        EXPECT_EQ(checked ? *checked : checked.error().message, c.expected) << c.what;
        EXPECT_FALSE(context->pending.has_value()) << c.what;
        EXPECT_TRUE(read_engine_state(root_)->last_check.has_value()) << c.what;  // written even on failure
    }
}

// The queue holds one command: a second request while one waits is refused at once.
TEST(EngineUpdaterQueue, RefusesASecondCommandWhileOneWaits) {
    // Two promises fix the order between the threads: one tells the test that the worker is asking
    // for its store, the other keeps the worker there until the test lets it go.
    std::promise<void> store_asked;
    std::promise<void> release_store;
    // Shared, because a plain future cannot be copied and would make the function that captures it
    // impossible to copy too.
    auto store_released = release_store.get_future().share();
    auto updater = EngineUpdater::start([&store_asked, store_released]() -> Result<EngineStore*> {
        store_asked.set_value();
        store_released.wait();
        return error("Magasin du moteur illisible");
    });
    ASSERT_TRUE(updater.ok()) << updater.error().message;
    store_asked.get_future().wait();  // the worker takes no command before its store exists
    // A request to show the state read again takes no command's place.
    (*updater)->request_state();
    (*updater)->request_state();
    // Accepted even though the worker is blocked: it takes the one free place in the queue, and
    // that makes the next request fail.
    EXPECT_TRUE((*updater)->request(EngineCommand::Check).ok());
    const Status second = (*updater)->request(EngineCommand::Install);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().message, "Une opération du moteur est déjà en cours.");

    // Lets the provider return its error. The first report is then the store's failure, not an
    // answer to the Check still waiting in the queue.
    release_store.set_value();
    auto report = (*updater)->reports().receive_for(10s);
    ASSERT_TRUE(report && std::holds_alternative<EngineStoreFailed>(*report));
    EXPECT_EQ(std::get<EngineStoreFailed>(*report).message, "Magasin du moteur illisible");
    // The worker has ended: its closed queue says why.
    const Status later = (*updater)->request(EngineCommand::Check);
    ASSERT_FALSE(later.ok());
    EXPECT_EQ(later.error().message, "Magasin du moteur illisible");
}

}  // namespace
}  // namespace brisquelle
