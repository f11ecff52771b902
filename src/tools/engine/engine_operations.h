#pragma once
// The three engine operations (check, install, rollback) and the status they report. Each runs on the engine
// worker (or the console update check) with the store's context held for its whole run.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "tools/engine/engine_store.h"
#include "tools/engine/engine_types.h"
#include "tools/process/process_runner.h"

namespace brisquelle {

inline constexpr std::uint64_t kReleaseJsonCap = 2 * 1024 * 1024;
inline constexpr std::uint64_t kVersionsBudget = 256ull * 1024 * 1024;

inline constexpr std::string_view kUpdatePrefix = "Mise à jour : ";

// What the settings page shows about the engine.
struct EngineStatus {
    std::string version_text;     // "{version} · {source}"
    std::string last_check_text;  // "dd/mm/yyyy hh:mm UTC" or "Jamais"
    std::string message;
    bool update_available = false;
    bool rollback_available = false;
    bool operator==(const EngineStatus&) const = default;
};

// The address of the latest-release JSON and of one file of a release.
std::string latest_release_address();
std::string release_file_address(std::string_view tag, std::string_view file);

// The tag of the release described by the latest-release JSON, when it is a stable, published release.
[[nodiscard]] Result<std::string> stable_release_tag(std::string_view release_json);

// Looks for a newer stable release and verifies its signed manifest; keeps it as the pending update.
// Returns the success sentence or the error.
[[nodiscard]] Result<std::string> check_engine_update(EngineContext& context, std::string_view engine_version,
                                                      const CancelFlag* cancel);

// Downloads, verifies and probes the pending update, then makes it the engine in use.
[[nodiscard]] Result<std::string> install_engine_update(EngineStore& store, const EngineStore::ContextAccess& context,
                                                        const CancelFlag* cancel);

// Returns to the previous version (the provided engine when none is recorded).
[[nodiscard]] Result<std::string> rollback_engine(EngineStore& store, const EngineStore::ContextAccess& context,
                                                  const CancelFlag* cancel);

// Total size of a folder tree; links count with their own size and are not followed. Saturates.
[[nodiscard]] Result<std::uint64_t> engine_dir_size(const std::filesystem::path& folder);

EngineStatus build_engine_status(const EngineContext& context, const EngineSelection& selection,
                                 std::string message);

}  // namespace brisquelle
