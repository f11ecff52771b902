#pragma once
// The engine store: the engine folders, the persisted update state, the release key and the engine in use.
// One per process (shared_engine_store), built on first use; tests build their own with another root, provided
// engine and key.
//
// Lock order: the context mutex, then the selection lock (only install and rollback take both).

#include <filesystem>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/result.h"
#include "tools/engine/engine_run.h"
#include "tools/engine/engine_types.h"
#include "tools/process/process_runner.h"

namespace brisquelle {

struct EngineStoreSetup {
    std::filesystem::path root;      // the engine folder
    std::filesystem::path provided;  // the provided engine executable
    std::string release_key;         // OpenPGP packets of the release-signing key
    std::string key_fingerprint;
};

// The program's own setup: engines/yt-dlp in the roaming data folder, the engine beside the executable, the
// built-in release key.
[[nodiscard]] Result<EngineStoreSetup> program_engine_store_setup();

// Thread-safe.
class EngineStore {
public:
    // Ensures the folders, reads state.json and chooses the engine in use (the start-up selection).
    [[nodiscard]] static Result<std::unique_ptr<EngineStore>> open(EngineStoreSetup setup);

    // The context under its mutex, for one whole engine operation.
    class ContextAccess {
    public:
        EngineContext& operator*() const { return *context_; }
        EngineContext* operator->() const { return context_; }

    private:
        friend class EngineStore;
        ContextAccess(std::mutex& mutex, EngineContext& context) : lock_(mutex), context_(&context) {}
        std::unique_lock<std::mutex> lock_;
        EngineContext* context_;
    };
    ContextAccess lock_context() { return ContextAccess(context_mutex_, context_); }

    EngineSelection selection() const;
    // Makes `selection` the engine in use. The caller holds the context (lock order).
    void replace_selection(const ContextAccess& held, EngineSelection selection);
    const std::filesystem::path& temporary_folder() const { return temporary_; }

    // A run of the engine in use with its temporary folder, not isolated.
    [[nodiscard]] ProcessOutput run(const std::vector<std::string>& arguments, std::uint64_t time_limit_seconds,
                                    const CancelFlag* cancel) const;
    [[nodiscard]] Result<EngineRunTarget> run_target() const;

private:
    EngineStore(EngineContext context, EngineSelection selection);

    const std::filesystem::path temporary_;
    std::mutex context_mutex_;
    EngineContext context_;
    mutable std::shared_mutex selection_lock_;
    EngineSelection selection_;
};

// The process-wide store, built once with program_engine_store_setup() by its first user (concurrent first users
// wait); a failure is kept for the life of the process.
[[nodiscard]] Result<EngineStore*> shared_engine_store();

// update.lock of the engine root, held exclusively; released (unlocked and closed) with the handle.
// Not thread-safe: one owner.
class EngineLock {
public:
    explicit EngineLock(UniqueFd fd) : fd_(std::move(fd)) {}
    EngineLock(EngineLock&&) noexcept = default;
    EngineLock& operator=(EngineLock&&) = delete;
    ~EngineLock();

private:
    UniqueFd fd_;
};

// Takes update.lock without waiting, then refreshes the context's EngineState from state.json.
[[nodiscard]] Result<EngineLock> lock_engine_store(EngineContext& context);

// Verifies an installed version (signature, manifest digest, file digest, probe) and names it as a selection.
[[nodiscard]] Result<EngineSelection> validate_user_version(const EngineContext& context, const Release& release,
                                                            const CancelFlag* cancel);

// Probes the provided engine.
[[nodiscard]] Result<EngineSelection> select_provided_engine(const EngineContext& context,
                                                             const CancelFlag* cancel);

// The folder of an installed release inside `versions`, or the naming error.
[[nodiscard]] Result<std::filesystem::path> version_folder(const EngineContext& context, const Release& release);

}  // namespace brisquelle
