#pragma once
// state.json: the persisted EngineState, and the names of version folders.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "tools/engine/engine_types.h"

namespace brisquelle {

inline constexpr std::uint64_t kStateFileCap = 32 * 1024;

// Parses state.json's bytes; any malformation (duplicate members and trailing bytes included) is an error.
[[nodiscard]] Result<EngineState> parse_engine_state(std::string_view bytes);

// Compact JSON with the members "active", "previous", "rollback", "last_check" in that order.
std::string serialize_engine_state(const EngineState& state);

// state.json of the engine root; the default state only when the file does not exist.
[[nodiscard]] Result<EngineState> read_engine_state(const std::filesystem::path& engine_root);

// Replaces state.json durably through a staging folder.
[[nodiscard]] Status write_engine_state(const EngineContext& context);

// "{version}-{digest}" for a release with a valid version and a lower-case hexadecimal digest.
[[nodiscard]] Result<std::string> version_dir_name(const Release& release);

}  // namespace brisquelle
