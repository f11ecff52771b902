#pragma once
// The records of the engine store: installed releases, the persisted update state, the engine in use.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace brisquelle {

struct Release {
    std::string version;
    std::string digest;  // SHA-256 of that version's engine file, 64 lower-case hexadecimal digits
    bool operator==(const Release&) const = default;
};

// What state.json persists.
struct EngineState {
    std::optional<std::uint64_t> last_check;  // Unix seconds of the last update check
    std::optional<Release> active;            // the installed version to use
    std::optional<Release> previous;          // the version a rollback returns to
    bool rollback = false;                    // a rollback is offered
    bool operator==(const EngineState&) const = default;
};

// A release whose signed manifest verified, waiting for the user's install command. Memory only.
struct PendingUpdate {
    std::string version;
    std::string digest;
    std::string manifest;   // SHA2-256SUMS as published
    std::string signature;  // SHA2-256SUMS.sig as published
};

// Guarded by the store's context mutex.
struct EngineContext {
    EngineState state;
    std::filesystem::path root;      // engines/yt-dlp in the roaming data folder
    std::filesystem::path provided;  // the engine beside the program's executable
    std::optional<PendingUpdate> pending;
    std::optional<std::string> notice;  // why the recorded engine was not used, shown first
    std::string release_key;            // OpenPGP packets
    std::string key_fingerprint;        // 40 upper-case hexadecimal digits
};

inline constexpr std::string_view kSourceUserVersion = "version utilisateur validée";
inline constexpr std::string_view kSourceProvided = "moteur fourni";

// The engine in use. Guarded by the store's selection lock.
struct EngineSelection {
    std::filesystem::path executable;
    std::string version;  // the release's version, or what the provided engine reported
    std::string source;   // kSourceUserVersion or kSourceProvided
};

}  // namespace brisquelle
