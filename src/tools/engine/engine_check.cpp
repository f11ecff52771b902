// The update check and the release service's addresses.

#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "tools/engine/engine_files.h"
#include "tools/engine/engine_operations.h"
#include "tools/engine/engine_state.h"
#include "tools/engine/engine_verify.h"
#include "tools/engine/engine_version.h"
#include "base/hosts.h"
#include "tools/engine/release_download.h"

namespace brisquelle {

std::string latest_release_address() {
    return std::string("https://").append(hosts::kReleaseApi).append("/repos/yt-dlp/yt-dlp/releases/latest");
}

// Both parts are inserted as they are, without escaping, so they must already be valid path
// segments.
std::string release_file_address(std::string_view tag, std::string_view file) {
    return std::string("https://")
        .append(hosts::kReleaseWeb)
        .append("/yt-dlp/yt-dlp/releases/download/")
        .append(tag)
        .append("/")
        .append(file);
}

// Accepts a release description only when its tag parses as an engine version and it is explicitly
// neither a draft nor a prerelease. Parsing runs without exceptions, so bad JSON arrives as a
// discarded value and becomes an error result.
Result<std::string> stable_release_tag(std::string_view release_json) {
    const auto release = nlohmann::json::parse(release_json.begin(), release_json.end(), nullptr, false);
    if (release.is_discarded()) return error("Réponse de version officielle invalide");
    // Yields null both for a missing member and for JSON that is not an object, so the checks
    // below need only one test. The pointer refers into release and must not outlive it.
    const auto member = [&](const char* name) -> const nlohmann::json* {
        if (!release.is_object()) return nullptr;
        const auto found = release.find(name);
        return found == release.end() ? nullptr : &*found;
    };
    const auto* tag = member("tag_name");
    if (tag == nullptr || !tag->is_string() || !parse_engine_version(tag->get_ref<const std::string&>())) {
        return error("Version officielle malformée");
    }
    // Only a literal false passes: a missing flag, a null or the string "false" is refused like
    // true.
    const auto is_false = [](const nlohmann::json* flag) { return flag != nullptr && flag->is_boolean() && !flag->get<bool>(); };
    if (!is_false(member("draft")) || !is_false(member("prerelease"))) {
        return error("Seules les versions stables publiées sont acceptées.");
    }
    return tag->get<std::string>();
}

// Looks for a newer stable release and, if there is one, leaves its verified manifest in
// context.pending for a later installation; the engine itself is not downloaded here. The store
// lock is held until return. Being up to date is a success with a message, not an error.
Result<std::string> check_engine_update(EngineContext& context, std::string_view engine_version,
                                        const CancelFlag* cancel) {
    auto lock = lock_engine_store(context);
    if (!lock) return std::move(lock).error();
    const std::int64_t now = wall_clock_now().seconds;
    // A clock before 1970 is recorded as 0, since a negative number would wrap to a huge unsigned
    // one. The time is written before any download, so a check that fails later still counts as
    // made.
    context.state.last_check = static_cast<std::uint64_t>(now < 0 ? 0 : now);
    if (auto written = write_engine_state(context); !written) return std::move(written).error();
    // From here on, every early return leaves no pending update, so an older offer cannot survive
    // a newer check. If the state could not be written, the previous offer remains.
    context.pending.reset();

    auto staging = StagingFolder::create(context.root);
    if (!staging) return std::move(staging).error();
    const auto release_file = *staging / "release.json";
    if (auto got = download_release_file(latest_release_address(), release_file, kReleaseJsonCap, cancel); !got) {
        return std::move(got).error();
    }
    auto release_json = read_capped(release_file, kReleaseJsonCap);
    if (!release_json) return std::move(release_json).error();
    auto tag = stable_release_tag(*release_json);
    if (!tag) return std::move(tag).error();
    if (!is_newer_engine_version(*tag, engine_version)) return std::string("Le moteur est à jour pour le canal stable.");

    const auto manifest_file = *staging / kManifestFileName;
    const auto signature_file = *staging / kSignatureFileName;
    // Manifest and signature must both be in the staging folder under their fixed names before
    // verification, which is given only the folder's path.
    if (auto got = download_release_file(release_file_address(*tag, kManifestFileName), manifest_file, kManifestCap,
                                         cancel);
        !got) {
        return std::move(got).error();
    }
    if (auto got = download_release_file(release_file_address(*tag, kSignatureFileName), signature_file,
                                         kSignatureCap, cancel);
        !got) {
        return std::move(got).error();
    }
    // The signature check comes before the digest is looked up, so a manifest that fails it is
    // never searched for one.
    if (auto verified = verify_signature_gpgv(staging->path(), context.release_key, context.key_fingerprint, cancel);
        !verified) {
        return std::move(verified).error();
    }
    auto manifest = read_capped(manifest_file, kManifestCap);
    if (!manifest) return std::move(manifest).error();
    auto signature = read_capped(signature_file, kSignatureCap);
    if (!signature) return std::move(signature).error();
    auto digest = find_manifest_digest(*manifest);
    if (!digest) return std::move(digest).error();

    // The message is built first because the next statement moves the tag away.
    std::string message =
        "Version " + *tag + " disponible, manifeste signé vérifié. Installation sur votre demande.";
    // The manifest and signature texts are kept along with the tag and digest, so the pending
    // update does not depend on the staging files.
    context.pending = PendingUpdate{std::move(tag).value(), std::move(digest).value(), std::move(manifest).value(),
                                    std::move(signature).value()};
    return message;
}

}  // namespace brisquelle
