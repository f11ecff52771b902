#pragma once
// Deciding whether a copy of yt-dlp can be used: the signed checksum manifest, the gpgv signature check and the
// probe that runs the executable. Plain functions that block the caller's thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "tools/process/process_runner.h"

namespace brisquelle {

// Error code of verify_signature_gpgv when gpgv itself cannot run (missing, not starting): the release is then
// not known to be bad, and nothing that records installed versions may be rewritten because of it.
inline constexpr int kSignatureVerifierUnavailable = -7001;

inline constexpr std::uint64_t kVerifierTimeLimitSeconds = 8;

struct ManifestLine {
    std::string_view digest;  // may be empty
    std::string name;         // trimmed, leading asterisks removed
};
// One line of SHA2-256SUMS (valid UTF-8, without its line end); nullopt for a line without white space.
std::optional<ManifestLine> parse_manifest_line(std::string_view line);

// The digest of the engine file in a checksum manifest.
[[nodiscard]] Result<std::string> find_manifest_digest(std::string_view manifest);

// Whether gpgv's --status-fd output holds a VALIDSIG by `fingerprint` with SHA-256, SHA-384 or SHA-512.
bool check_gpgv_status(std::string_view status_output, std::string_view fingerprint);

// Checks SHA2-256SUMS.sig against SHA2-256SUMS, both already in `staging`, with a keyring holding only
// `release_key` (written into `staging`/verification/release.gpg).
[[nodiscard]] Status verify_signature_gpgv(const std::filesystem::path& staging, std::string_view release_key,
                                           std::string_view fingerprint, const CancelFlag* cancel);

// Whether one whole line of an extractor list equals `name`, ignoring ASCII case.
bool has_extractor(std::string_view list, std::string_view name);

// Runs the executable for its version (and, when a version is expected, its extractors); the version it reports.
[[nodiscard]] Result<std::string> probe_engine(const std::filesystem::path& engine_root,
                                               const std::filesystem::path& executable,
                                               const std::optional<std::string>& expected_version,
                                               const CancelFlag* cancel);

}  // namespace brisquelle
