// Install and rollback: the two operations that change the engine in use.

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "tools/engine/engine_files.h"
#include "tools/engine/engine_operations.h"
#include "tools/engine/engine_state.h"
#include "tools/engine/engine_verify.h"
#include "tools/engine/engine_version.h"
#include "tools/engine/release_download.h"

namespace brisquelle {
namespace {

// Shared by the size, file type and digest refusals in check_download.
constexpr std::string_view kCorruptDownload =
    "Téléchargement corrompu : somme SHA256 incorrecte. Moteur actuel conservé.";

// Flushes the downloaded engine to disk and makes it executable by its owner alone (curl creates it without the
// execute bit).
Status seal_engine_file(const std::filesystem::path& file) {
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) return system_error(errno);
    // Works on the open descriptor, so the mode goes to the very file that is flushed next,
    // whatever happens to the name meanwhile.
    if (::fchmod(fd.get(), 0700) != 0) return system_error(errno);
    return sync_fd(fd.get());
}

// The downloaded engine must be a regular, non-empty file within the cap whose digest is the signed one.
Status check_download(const std::filesystem::path& file, const std::string& signed_digest, const CancelFlag* cancel) {
    // Type and size come first, so an oversized file is refused without being read through.
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) return system_error(errno);
    if (!S_ISREG(info.st_mode) || info.st_size == 0 || static_cast<std::uint64_t>(info.st_size) > kEngineFileCap) {
        return error(std::string(kCorruptDownload));
    }
    auto digest = hash_engine_file(file, cancel);
    if (!digest) return std::move(digest).error();
    if (*digest != signed_digest) return error(std::string(kCorruptDownload));
    return {};
}

// Writes the context's state; on failure the previous state is put back and the write's error returned.
Status commit_state(EngineContext& context, const EngineState& before) {
    // `before` must be a copy taken ahead of the change: memory then goes on matching what was
    // last recorded on disk.
    if (auto written = write_engine_state(context); !written) {
        context.state = before;
        return written;
    }
    return {};
}

// A previous version whose folder was deleted cannot be gone back to: the rollback is no longer offered (state.json
// says so from now on) and the failure says why. Nothing changes while the folder is there; a state that cannot be
// written gives that error, and the offer stays as it is recorded.
Status forget_deleted_previous(EngineContext& context) {
    // Without a previous version the rollback leads to the provided engine, so there is no folder
    // to look for.
    if (!context.state.previous) return {};
    auto folder = version_folder(context, *context.state.previous);
    if (!folder) return {};  // the check that follows gives the naming error
    struct stat info {};
    // Only ENOENT counts as deleted. Any other lstat failure, such as a denied permission, leaves
    // the record alone and shows up when rollback_engine validates the version.
    if (::lstat(folder->c_str(), &info) == 0 || errno != ENOENT) return {};
    const EngineState before = context.state;
    context.state.previous.reset();
    context.state.rollback = false;
    if (auto committed = commit_state(context, before); !committed) return committed;
    // An error even though the write succeeded: it stops rollback_engine before it validates or
    // swaps anything.
    return error("Version précédente supprimée du disque ; retour impossible.");
}

}  // namespace

// Works in a fixed order: signature before download, digest before the engine is made executable
// and probed, folder in place before state.json names it, state.json before the selection. A
// failure at one of these steps returns early, with the engine in use still selected, and the
// staging folder is removed by its destructor.
Result<std::string> install_engine_update(EngineStore& store, const EngineStore::ContextAccess& access,
                                          const CancelFlag* cancel) {
    EngineContext& context = *access;
    if (!context.pending) return error("Recherchez d’abord une mise à jour.");
    const PendingUpdate pending = *context.pending;
    // Taking the lock also reloads context.state, so the comparison below uses what another
    // process may have recorded since. It is held until the function returns.
    auto lock = lock_engine_store(context);
    if (!lock) return std::move(lock).error();
    // Only an invalid recorded version lets the install go on without the comparison.
    if (context.state.active) {
        const bool active_valid = parse_engine_version(context.state.active->version).has_value();
        if (!parse_engine_version(pending.version) ||
            (active_valid && !is_newer_engine_version(pending.version, context.state.active->version))) {
            return error(
                "Une version identique ou plus récente est déjà installée. Recherchez à nouveau les mises à jour.");
        }
    }
    const std::filesystem::path versions = context.root / "versions";
    auto used = engine_dir_size(versions);
    if (!used) return std::move(used).error();
    // Leaves room for one engine of the largest accepted size: 256 - 64 = 192 MiB may already be
    // used, and one byte more is refused. Subtracting the constants avoids adding to *used, which
    // can be UINT64_MAX after saturation.
    if (*used > kVersionsBudget - kEngineFileCap) {
        return error(
            "Budget de stockage du moteur atteint (256 Mio). Conservez les versions active/précédente ; voir la "
            "procédure de nettoyage hors application.");
    }

    // Made under the same root as `versions`, because the rename below cannot cross file systems.
    auto staging = StagingFolder::create(context.root);
    if (!staging) return std::move(staging).error();
    // The manifest and its signature stay beside the engine for good: validate_user_version reads
    // both again from the version folder.
    if (auto written = write_durable(*staging / kManifestFileName, pending.manifest); !written) {
        return std::move(written).error();
    }
    if (auto written = write_durable(*staging / kSignatureFileName, pending.signature); !written) {
        return std::move(written).error();
    }
    if (auto verified = verify_signature_gpgv(staging->path(), context.release_key, context.key_fingerprint, cancel);
        !verified) {
        return std::move(verified).error();
    }
    const std::filesystem::path engine = *staging / kEngineFileName;
    if (auto got = download_release_file(release_file_address(pending.version, kEngineFileName), engine,
                                         kEngineFileCap, cancel);
        !got) {
        return std::move(got).error();
    }
    // From here the order matters: the file gets its execute bit and goes to the probe only once
    // its digest matches the signed one.
    if (auto checked = check_download(engine, pending.digest, cancel); !checked) return std::move(checked).error();
    if (auto sealed = seal_engine_file(engine); !sealed) return std::move(sealed).error();
    auto probed = probe_engine(context.root, engine, pending.version, cancel);
    if (!probed) return std::move(probed).error();
    std::error_code ec;
    // The whole folder is renamed into `versions`, so whatever is left in it would stay there. An
    // absent "verification" is not an error for remove_all.
    std::filesystem::remove_all(*staging / "verification", ec);
    if (ec) return system_error(ec.value());

    const Release release{pending.version, pending.digest};
    auto folder = version_folder(context, release);
    if (!folder) return std::move(folder).error();
    // Flushed before the rename, so that the final name does not appear ahead of the folder's own
    // entries.
    if (auto synced = sync_folder(staging->path()); !synced) return std::move(synced).error();
    struct stat existing {};
    // A folder for this same version and digest may exist already, for example after going back
    // from B to A and installing B again. It is then reused if it passes full validation, and the
    // staged copy is dropped.
    if (::lstat(folder->c_str(), &existing) != 0) {
        if (errno != ENOENT) return system_error(errno);
        if (::rename(staging->path().c_str(), folder->c_str()) != 0) return system_error(errno);
        staging->disown();
    } else if (auto reused = validate_user_version(context, release, cancel); !reused) {
        return std::move(reused).error();
    }
    // Makes the new name durable before state.json refers to it; otherwise a power cut could leave
    // a record that points to no folder.
    if (auto synced = sync_folder(versions); !synced) return std::move(synced).error();

    const EngineState before = context.state;
    // With A active and P previous, installing C records C active and A previous; P is no longer
    // recorded, but its folder stays and counts towards the budget. With nothing active, previous
    // becomes empty and a rollback leads to the provided engine.
    context.state.previous = context.state.active;
    context.state.active = release;
    context.state.rollback = true;
    if (auto committed = commit_state(context, before); !committed) return std::move(committed).error();
    // The pending update and the selection change only after the commit, so a failed write leaves
    // both as they were.
    context.pending.reset();
    store.replace_selection(access, EngineSelection{*folder / kEngineFileName, release.version,
                                                    std::string(kSourceUserVersion)});
    return std::string("Moteur installé. Il sera utilisé pour les prochaines opérations ; lecture inchangée.");
}

// Swaps the two recorded versions, so a second rollback undoes the first: C active with A previous
// becomes A active with C previous. With no previous, active becomes empty and C becomes previous.
// The rollback flag stays set in both cases.
Result<std::string> rollback_engine(EngineStore& store, const EngineStore::ContextAccess& access,
                                    const CancelFlag* cancel) {
    EngineContext& context = *access;
    auto lock = lock_engine_store(context);
    if (!lock) return std::move(lock).error();
    // Read after the lock, which has just reloaded the state from disk.
    if (!context.state.rollback) return error("Aucune version précédente disponible.");
    if (Status gone = forget_deleted_previous(context); !gone) return std::move(gone).error();
    // The target is checked before the swap, so an unusable one leaves the record and the
    // selection unchanged.
    auto target = context.state.previous ? validate_user_version(context, *context.state.previous, cancel)
                                         : select_provided_engine(context, cancel);
    if (!target) return std::move(target).error();
    const EngineState before = context.state;
    std::swap(context.state.active, context.state.previous);
    if (auto committed = commit_state(context, before); !committed) return std::move(committed).error();
    // An update found before the rollback must be looked for again before it can be installed.
    context.pending.reset();
    store.replace_selection(access, std::move(target).value());
    return std::string("Version précédente restaurée ; lecture inchangée.");
}

Result<std::uint64_t> engine_dir_size(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator entries(folder, ec);
    if (ec) return system_error(ec.value());
    std::uint64_t total = 0;
    const auto add = [&total](std::uint64_t size) {
        // Compares with the room left, as the sum itself could wrap: with 10 left and a size of 20
        // the total becomes UINT64_MAX. A wrapped total would look small and pass the budget test.
        total = size > UINT64_MAX - total ? UINT64_MAX : total + size;
    };
    for (; entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
        const std::filesystem::path path = entries->path();
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) return system_error(errno);
        if (S_ISDIR(info.st_mode)) {
            auto inner = engine_dir_size(path);
            // One unreadable subfolder fails the whole count, since a partial total would
            // understate the space used.
            if (!inner) return inner;
            add(*inner);
        } else {
            add(static_cast<std::uint64_t>(info.st_size));
        }
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops as if
    // finished; only `ec` tells the two apart.
    if (ec) return system_error(ec.value());
    return total;
}

}  // namespace brisquelle
