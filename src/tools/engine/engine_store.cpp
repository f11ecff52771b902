/*
 * Opens the engine store, decides which yt-dlp executable is in use and gives it to each run. At
 * start the recorded version is validated again, and when it fails the choice falls back to the
 * previous version and then to the engine provided with the program. Two locks divide the work:
 * selection_lock_ protects the selection between threads of this process, while the flock on
 * update.lock keeps other processes from changing state.json at the same time. Runs copy the
 * selection and hold neither lock while the engine works.
 */
#include "tools/engine/engine_store.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "platform/folders.h"
#include "tools/engine/engine_files.h"
#include "tools/engine/engine_state.h"
#include "base/text.h"
#include "tools/engine/engine_verify.h"
#include "tools/engine/release_key.h"

namespace brisquelle {
namespace {

constexpr std::string_view kIntegrityFailure = "Intégrité du moteur utilisateur incorrecte.";
constexpr std::string_view kFallbackNotice =
    "Moteur utilisateur inutilisable : retour automatique à une version vérifiée ou au moteur fourni.";
constexpr std::string_view kVerifierNotice =
    "Vérificateur GPG indisponible : moteur fourni utilisé pour cette session ; versions installées conservées.";

// Tells a verifier that could not do its work from a version that failed the check. The first says
// nothing about the version, so its record must not be dropped.
bool verifier_unavailable(const Error& failure) { return failure.code == kSignatureVerifierUnavailable; }

// The start-up choice once the context is built; may take the lock and rewrite state.json after a fallback.
Result<EngineSelection> choose_engine_at_start(EngineContext& context) {
    if (!context.state.active) return select_provided_engine(context, nullptr);
    // First tried without the lock, so an ordinary start succeeds even while another instance is
    // installing.
    auto active = validate_user_version(context, *context.state.active, nullptr);
    if (active) return active;

    // Reloads context.state, so the active version may no longer be the one that just failed; that
    // is why it is validated a second time below.
    auto lock = lock_engine_store(context);
    if (!lock) return std::move(lock).error();
    // Keeps the recorded versions when the verifier, not the release, is at fault.
    const auto provided_for_this_run = [&]() -> Result<EngineSelection> {
        context.notice = std::string(kVerifierNotice);
        return select_provided_engine(context, nullptr);
    };
    if (context.state.active) {
        auto again = validate_user_version(context, *context.state.active, nullptr);
        if (again) return again;  // another process repaired it meanwhile
        if (verifier_unavailable(again.error())) return provided_for_this_run();
    }
    context.notice = std::string(kFallbackNotice);
    std::optional<EngineSelection> selection;
    if (context.state.previous) {
        // A previous version that fails for any reason other than the verifier is passed over, and
        // the provided engine is tried next.
        auto previous = validate_user_version(context, *context.state.previous, nullptr);
        if (previous) {
            selection = std::move(previous).value();
        } else if (verifier_unavailable(previous.error())) {
            return provided_for_this_run();
        }
    }
    if (!selection) {
        auto provided = select_provided_engine(context, nullptr);
        if (!provided) return provided;
        selection = std::move(provided).value();
    }
    // With B active and broken and A previous and valid, A becomes active and nothing is previous.
    // If A fails too, active becomes empty, which stands for the provided engine. The value is
    // taken from `previous` before that is cleared on the next line.
    context.state.active = selection->source == kSourceUserVersion ? context.state.previous : std::nullopt;
    context.state.previous.reset();
    context.state.rollback = false;
    // A fallback that cannot be recorded fails the start, and the selection is not used.
    if (auto written = write_engine_state(context); !written) return std::move(written).error();
    return std::move(*selection);
}

}  // namespace

Result<EngineStoreSetup> program_engine_store_setup() {
    auto executable = own_executable_path();
    if (!executable) return std::move(executable).error();
    auto roaming = roaming_data_dir();
    if (!roaming) return std::move(roaming).error();
    // Installed versions live under the user's data folder, while the provided engine is expected
    // beside the program's own executable.
    return EngineStoreSetup{*roaming / "engines" / "yt-dlp", executable->parent_path() / kEngineFileName,
                            std::string(release_key_packets()), std::string(kReleaseKeyFingerprint)};
}

// Members are initialised in the order of their declaration, so temporary_ has to stay declared
// before context_: it reads context.root, which the move then takes away.
EngineStore::EngineStore(EngineContext context, EngineSelection selection)
    : temporary_(context.root / "tmp"), context_(std::move(context)), selection_(std::move(selection)) {}

Result<std::unique_ptr<EngineStore>> EngineStore::open(EngineStoreSetup setup) {
    // Each of the three must be a real folder; a link in place of one fails the opening.
    for (const auto& folder : {setup.root, setup.root / "versions", setup.root / "tmp"}) {
        if (auto made = ensure_engine_dir(folder); !made) return std::move(made).error();
    }
    // Done before the choice below, which makes staging folders of its own; those carry this
    // process's id and would be kept anyway.
    remove_dead_staging_dirs(setup.root);
    EngineContext context;
    context.root = std::move(setup.root);
    context.provided = std::move(setup.provided);
    context.release_key = std::move(setup.release_key);
    context.key_fingerprint = std::move(setup.key_fingerprint);

    // A record that does not read fails the store, so it stays as it is for diagnosis and no engine runs on a
    // guess of what it held. Only a missing file reads as the default state.
    auto state = read_engine_state(context.root);
    if (!state) return std::move(state).error();
    context.state = std::move(state).value();
    auto selection = choose_engine_at_start(context);
    if (!selection) return std::move(selection).error();
    return std::unique_ptr<EngineStore>(new EngineStore(std::move(context), std::move(selection).value()));
}

// Returns a copy, so the caller keeps no lock and a later replacement does not alter what it
// holds.
EngineSelection EngineStore::selection() const {
    std::shared_lock lock(selection_lock_);
    return selection_;
}

// The access argument is not read: asking for it makes the caller hold the context while the
// selection changes.
void EngineStore::replace_selection(const ContextAccess&, EngineSelection selection) {
    std::unique_lock lock(selection_lock_);
    selection_ = std::move(selection);
}

ProcessOutput EngineStore::run(const std::vector<std::string>& arguments, std::uint64_t time_limit_seconds,
                               const CancelFlag* cancel) const {
    // The target is copied and the read lock released before the process starts. A long run
    // therefore does not delay an install, and goes on with the executable it started with.
    auto target = run_target();
    if (!target) return std::move(target).error();
    return run_process(
        ProcessRun{target->executable.native(), arguments, time_limit_seconds, cancel, target->temporary_folder, false});
}

Result<EngineRunTarget> EngineStore::run_target() const {
    std::filesystem::path executable = selection().executable;
    if (!is_valid_utf8(executable.native())) return error("Chemin du moteur invalide");
    return EngineRunTarget{std::move(executable), temporary_};
}

Result<EngineStore*> shared_engine_store() {
    // A static local is initialised once, on the first call, while other threads wait for it. A
    // failed opening is kept as well, so later calls return the same error until the program
    // restarts.
    static const Result<std::unique_ptr<EngineStore>> store = []() -> Result<std::unique_ptr<EngineStore>> {
        auto setup = program_engine_store_setup();
        if (!setup) return std::move(setup).error();
        return EngineStore::open(std::move(setup).value());
    }();
    if (!store) return store.error();
    return store->get();
}

ProcessOutput run_engine(const std::vector<std::string>& arguments, std::uint64_t time_limit_seconds,
                         const CancelFlag* cancel) {
    auto store = shared_engine_store();
    if (!store) return std::move(store).error();
    return (*store)->run(arguments, time_limit_seconds, cancel);
}

Result<EngineRunTarget> engine_run_target() {
    auto store = shared_engine_store();
    if (!store) return std::move(store).error();
    return (*store)->run_target();
}

EngineLock::~EngineLock() {
    if (fd_.valid()) ::flock(fd_.get(), LOCK_UN);  // closing releases it too; errors change nothing
}

Result<EngineLock> lock_engine_store(EngineContext& context) {
    const std::filesystem::path file = context.root / "update.lock";
    // The file only carries the lock and its content is not used. The lock belongs to the open
    // file description, so without O_CLOEXEC a child process could inherit it and keep it held.
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd.valid()) return system_error(errno);
    // LOCK_NB reports a held lock at once instead of waiting. Each call opens the file anew, so a
    // second call while the first lock is held fails even within the same process.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return error("Une autre instance modifie le moteur. Réessayez après son opération.");
        }
        return system_error(errno);
    }
    // Owns the descriptor before the state is read, so a failed read releases the lock on return.
    EngineLock lock(std::move(fd));
    // Whatever was in memory may be out of date by now; a decision based on it could overwrite
    // another process's record.
    auto state = read_engine_state(context.root);
    if (!state) return std::move(state).error();
    context.state = std::move(state).value();
    return lock;
}

// Builds the path only; whether the folder exists is for the caller to find out.
Result<std::filesystem::path> version_folder(const EngineContext& context, const Release& release) {
    auto name = version_dir_name(release);
    if (!name) return std::move(name).error();
    return context.root / "versions" / *name;
}

// Ties three digests together: the one in the signed manifest, the one recorded in the release and
// the one computed from the executable must all be equal. Validation leaves the version folder
// itself unwritten.
Result<EngineSelection> validate_user_version(const EngineContext& context, const Release& release,
                                              const CancelFlag* cancel) {
    auto folder = version_folder(context, release);
    if (!folder) return std::move(folder).error();
    struct stat info {};
    if (::lstat(folder->c_str(), &info) != 0) return system_error(errno);
    if (!S_ISDIR(info.st_mode)) return error("Répertoire de version invalide.");

    auto manifest = read_capped(*folder / kManifestFileName, kManifestCap);
    if (!manifest) return std::move(manifest).error();
    auto signature = read_capped(*folder / kSignatureFileName, kSignatureCap);
    if (!signature) return std::move(signature).error();
    // Verification runs on copies of the bytes just read, so the manifest whose signature is
    // checked is the same text that is searched for the digest below.
    auto staging = StagingFolder::create(context.root);
    if (!staging) return std::move(staging).error();
    if (auto written = write_durable(*staging / kManifestFileName, *manifest); !written) {
        return std::move(written).error();
    }
    if (auto written = write_durable(*staging / kSignatureFileName, *signature); !written) {
        return std::move(written).error();
    }
    if (auto verified = verify_signature_gpgv(staging->path(), context.release_key, context.key_fingerprint, cancel);
        !verified) {
        return std::move(verified).error();
    }
    // Read from the manifest only after its signature has been verified; before that the digest
    // would prove nothing.
    auto signed_digest = find_manifest_digest(*manifest);
    if (!signed_digest) return std::move(signed_digest).error();
    if (*signed_digest != release.digest) return error(std::string(kIntegrityFailure));

    const std::filesystem::path executable = *folder / kEngineFileName;
    struct stat engine {};
    if (::lstat(executable.c_str(), &engine) != 0) return system_error(errno);
    // Limits how much gets hashed. A link or other non-regular file is refused by
    // hash_engine_file.
    if (static_cast<std::uint64_t>(engine.st_size) > kEngineFileCap) return error(std::string(kIntegrityFailure));
    auto digest = hash_engine_file(executable, cancel);
    if (!digest) return std::move(digest).error();
    if (*digest != release.digest) return error(std::string(kIntegrityFailure));
    // Comes last, so that the probe gets only an executable whose digest has matched.
    auto probed = probe_engine(context.root, executable, release.version, cancel);
    if (!probed) return std::move(probed).error();
    return EngineSelection{executable, release.version, std::string(kSourceUserVersion)};
}

Result<EngineSelection> select_provided_engine(const EngineContext& context, const CancelFlag* cancel) {
    // No release is recorded for the provided engine, so there is no version to expect and the
    // probe's answer becomes the version shown.
    auto version = probe_engine(context.root, context.provided, std::nullopt, cancel);
    if (!version) {
        return error("Moteur yt-dlp fourni introuvable ou inutilisable. Aucune recherche de moteur système implicite.");
    }
    return EngineSelection{context.provided, std::move(version).value(), std::string(kSourceProvided)};
}

}  // namespace brisquelle
