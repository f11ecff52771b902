/*
 * Decides whether an engine may be used, from the signature on its manifest, the digest listed
 * there and trial runs of the executable. The steps do not call one another; the caller combines
 * them. find_manifest_digest does not ask who signed the text, so its result can be relied on only
 * once verify_signature_gpgv has accepted the same manifest. Failures come back as errors with a
 * message for the user, and no step changes the engine in use.
 */
#include "tools/engine/engine_verify.h"

#include <algorithm>

#include <QString>

#include "platform/files.h"

#include "tools/engine/engine_files.h"
#include "base/text.h"
#include "tools/engine/engine_version.h"

namespace brisquelle {
namespace {

constexpr std::string_view kBadSignature =
    "Signature yt-dlp invalide ou vérificateur GPG indisponible. Mise à jour refusée.";
constexpr std::string_view kVersionMismatch = "La version exécutée ne correspond pas à la version validée.";

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The fields are views into `line` and must not outlive it. Runs of white space give no empty
// fields.
std::vector<std::string_view> split_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_ascii_space(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !is_ascii_space(line[i])) ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// Keeps the user's configuration, cache, plugins and self-update out of the probe, so that the
// answer comes from the executable itself.
std::vector<std::string> probe_arguments(std::string_view last) {
    return {"--ignore-config", "--no-cache-dir", "--no-plugin-dirs", "--no-update", std::string(last)};
}

// Whether gpgv can start at all; tells a verifier that is missing from a signature that is bad.
bool verifier_runs(const CancelFlag* cancel) {
    return run_process(ProcessRun{"gpgv", {"--version"}, kVerifierTimeLimitSeconds, cancel, std::nullopt, false})
        .ok();
}

}  // namespace

// For "ab12  *tool", `space` is 4, the digest is "ab12", and the rest trims to "*tool", which
// gives the name "tool". The digest is a view into `line`, while the name is a copy. A line
// without white space gives nothing; one that starts with white space gives an empty digest.
std::optional<ManifestLine> parse_manifest_line(std::string_view line) {
    const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    qsizetype space = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isSpace()) {
            space = i;
            break;
        }
    }
    if (space < 0) return std::nullopt;
    QString name = text.mid(space + 1).trimmed();
    // Checksum lists put a star before the name of a file read in binary mode; it is not part of
    // the name.
    qsizetype stars = 0;
    while (stars < name.size() && name.at(stars) == u'*') ++stars;
    // The digest field precedes the first white space; its UTF-8 length is that of the text before it.
    const std::size_t digest_bytes = static_cast<std::size_t>(text.left(space).toUtf8().size());
    return ManifestLine{line.substr(0, digest_bytes), name.mid(stars).toStdString()};
}

Result<std::string> find_manifest_digest(std::string_view manifest) {
    // Must come before parsing: parse_manifest_line measures the digest in decoded text, where an
    // invalid byte becomes U+FFFD, three bytes long, and would shift the cut.
    if (!is_valid_utf8(manifest)) return error("Manifeste invalide");
    std::optional<std::string_view> digest;
    bool ambiguous = false;
    for (const std::string_view line : split_lines(manifest)) {
        const auto entry = parse_manifest_line(line);
        if (!entry || entry->name != kEngineFileName) continue;
        // A second line for the engine is refused even if its digest is the same.
        if (digest) {
            ambiguous = true;
            break;
        }
        digest = entry->digest;
    }
    // Tested before the ambiguity, so a malformed first digest gets this message even when a
    // second line exists.
    if (!digest || !is_lower_hex_digest(*digest)) {
        return error("Le manifeste signé ne contient pas le moteur attendu.");
    }
    if (ambiguous) return error("Manifeste ambigu : plusieurs sommes pour ce moteur.");
    return std::string(*digest);
}

// In a VALIDSIG line, field 0 is the prefix, field 2 the signing key's fingerprint and field 9 the
// hash algorithm; 8, 9 and 10 are SHA-256, SHA-384 and SHA-512 in OpenPGP. A signature over
// another hash is not accepted. The fingerprint is compared exactly, letter case included.
bool check_gpgv_status(std::string_view status_output, std::string_view fingerprint) {
    for (const std::string_view line : split_lines(status_output)) {
        const auto fields = split_fields(line);
        if (fields.size() >= 10 && fields[1] == "VALIDSIG" && fields[2] == fingerprint &&
            (fields[9] == "8" || fields[9] == "9" || fields[9] == "10")) {
            return true;
        }
    }
    return false;
}

// Expects the manifest and its signature in `staging` already, under their fixed names. The
// keyring is written anew in a subfolder used as gpgv's home, so the user's own keyrings play no
// part.
Status verify_signature_gpgv(const std::filesystem::path& staging, std::string_view release_key,
                             std::string_view fingerprint, const CancelFlag* cancel) {
    const std::filesystem::path home = staging / "verification";
    if (auto made = ensure_engine_dir(home); !made) return made;
    const std::filesystem::path keyring = home / "release.gpg";
    std::error_code ec;
    // Removing a file that does not exist is no error, so `ec` is set only when an old keyring
    // could not be deleted.
    std::filesystem::remove(keyring, ec);
    if (ec) return system_error(ec.value());
    if (auto written = write_durable(keyring, release_key); !written) return written;

    const std::filesystem::path signature = staging / kSignatureFileName;
    const std::filesystem::path manifest = staging / kManifestFileName;
    for (const auto* path : {&home, &keyring, &signature, &manifest}) {
        if (!is_valid_utf8(path->native())) return error("Chemin invalide");
    }
    const ProcessOutput status = run_process(ProcessRun{
        "gpgv",
        {"--homedir", home.native(), "--keyring", keyring.native(), "--status-fd", "1", signature.native(),
         manifest.native()},
        kVerifierTimeLimitSeconds,
        cancel,
        std::nullopt,
        false});
    if (!status) {
        // Stopped on request, not refused: the signature was never judged. Asked before probing the verifier,
        // which the same flag would stop and so report as missing.
        if (cancel != nullptr && cancel->load()) return error("Chargement annulé.");
        // The message is the same in both cases; only the error code tells the caller that the
        // verifier is missing.
        const bool verifier_missing = !verifier_runs(cancel);
        return error(std::string(kBadSignature), verifier_missing ? kSignatureVerifierUnavailable : 0);
    }
    // A successful exit is not enough: the status lines must also name the expected key and an
    // accepted hash.
    if (!check_gpgv_status(lossy_utf8(*status), fingerprint)) {
        return error("Le signataire du moteur n’est pas la clé yt-dlp approuvée.");
    }
    return {};
}

// Compares whole lines, so "youtube:tab" does not count as "youtube".
bool has_extractor(std::string_view list, std::string_view name) {
    const auto lines = split_lines(list);
    return std::any_of(lines.begin(), lines.end(),
                       [&](std::string_view line) { return equals_ascii_case_insensitive(line, name); });
}

// Without an expected version, one run suffices and the reported version is returned; the
// extractors are not examined. With one, the version must match and both YouTube extractors must
// be listed.
Result<std::string> probe_engine(const std::filesystem::path& engine_root, const std::filesystem::path& executable,
                                 const std::optional<std::string>& expected_version, const CancelFlag* cancel) {
    if (!is_valid_utf8(executable.native())) return error("Chemin du moteur invalide");
    const std::filesystem::path temporary = engine_root / "tmp";
    const ProcessOutput version_run = run_process(
        ProcessRun{executable.native(), probe_arguments("--version"), kVerifierTimeLimitSeconds, cancel, temporary,
                   false});
    if (!version_run) return error("Le moteur ne démarre pas. Version précédente conservée.");
    std::string version = trimmed_lossy_utf8(*version_run);
    // Output that is not a version is refused even when no particular version is expected.
    if (!parse_engine_version(version)) return error(std::string(kVersionMismatch));
    if (!expected_version) return version;
    // The texts are compared, not the parsed versions, so another spelling of the same version
    // fails.
    if (version != *expected_version) return error(std::string(kVersionMismatch));

    const ProcessOutput extractors = run_process(ProcessRun{
        executable.native(), probe_arguments("--list-extractors"), kVerifierTimeLimitSeconds, cancel, temporary,
        false});
    if (!extractors) return extractors.error();
    const std::string list = lossy_utf8(*extractors);
    if (!has_extractor(list, "youtube") || !has_extractor(list, "youtube:tab")) {
        return error("Les extracteurs YouTube requis sont absents. Version précédente conservée.");
    }
    return version;
}

}  // namespace brisquelle
