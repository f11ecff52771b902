/*
 * Builds releases that the real verification code accepts, and breaks nothing itself: tests damage
 * the results afterwards. A release starts as a small shell script; its digest goes into a
 * manifest, and the manifest is signed with the test key. The same release can then be laid out on
 * disk as an installed version or turned into the answers of the release service.
 */
#include "engine_support.h"

#include <sys/stat.h>

#include <QCryptographicHash>

namespace brisquelle::engine_testing {

using testing::SiteCase;

std::string engine_script(const std::string& version, bool youtube_extractors) {
    // Matches anywhere in the joined arguments, so extra options do no harm. Any other call exits
    // with 1, which exposes an unexpected use of the engine.
    return "#!/bin/sh\n"
           "case \"$*\" in\n"
           "  *--version*) echo " + version + " ;;\n"
           "  *--list-extractors*) printf 'generic\\n" + std::string(youtube_extractors ? "youtube\\nyoutube:tab\\n" : "") +
           "' ;;\n"
           "  *) exit 1 ;;\n"
           "esac\n";
}

std::string sha256_hex(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

SignedRelease make_release(const testing::GpgKey& key, const std::string& version, bool youtube_extractors) {
    SignedRelease r;
    r.version = version;
    r.engine = engine_script(version, youtube_extractors);
    r.digest = sha256_hex(r.engine);
    // The engine's line stands between two names that begin with yt-dlp and carry made-up digests,
    // so a lookup by prefix instead of the whole name would pick a wrong digest.
    r.manifest = std::string(64, 'e') + "  yt-dlp.exe\n" + r.digest + "  yt-dlp\n" + std::string(64, 'f') +
                 "  yt-dlp_linux\n";
    r.signature = key.sign_detached(r.manifest);
    return r;
}

fs::path install_version(const fs::path& root, const SignedRelease& release) {
    // The folder is named after version and digest, so two builds of the same version get separate
    // folders.
    const fs::path folder = root / "versions" / (release.version + "-" + release.digest);
    fs::create_directories(folder);
    testing::write_file(folder / "yt-dlp", release.engine);
    ::chmod((folder / "yt-dlp").c_str(), 0755);
    testing::write_file(folder / "SHA2-256SUMS", release.manifest);
    testing::write_file(folder / "SHA2-256SUMS.sig", release.signature);
    return folder;
}

EngineStoreSetup test_setup(const fs::path& root, const fs::path& provided, const testing::GpgKey& key) {
    return EngineStoreSetup{root, provided, key.public_key_binary(), key.fingerprint()};
}

fs::path write_provided_engine(const fs::path& folder, const std::string& version) {
    fs::create_directories(folder);
    const fs::path path = folder / "yt-dlp";
    testing::write_file(path, engine_script(version));
    ::chmod(path.c_str(), 0755);
    return path;
}

std::vector<SiteCase> release_cases(const SignedRelease& release, const std::string& served_engine) {
    const std::string base = std::string("/yt-dlp/yt-dlp/releases/download/") + release.version + "/";
    SiteCase latest{"/repos/yt-dlp/yt-dlp/releases/latest", "api.github.com", 200, "application/json",
                    R"({"tag_name":")" + release.version + R"(","draft":false,"prerelease":false})"};
    SiteCase manifest{base + "SHA2-256SUMS", "github.com", 200, "text/plain", release.manifest};
    SiteCase signature{base + "SHA2-256SUMS.sig", "github.com", 200, "application/pgp-signature", release.signature};
    SiteCase engine{base + "yt-dlp", "github.com", 302, "text/html", ""};
    // The redirect has no body; the bytes come from the asset host below, under a path that must
    // match this address.
    engine.location = "https://objects.githubusercontent.com/assets/yt-dlp-" + release.version;
    SiteCase asset{"/assets/yt-dlp-" + release.version, "objects.githubusercontent.com", 200,
                   "application/octet-stream", served_engine};
    // A chunked answer announces no length, so the client learns the size only while reading.
    asset.chunked = true;
    // Tests change entries by position, such as 0 for the release JSON and 2 for the signature, so
    // this order must stay.
    return {latest, manifest, signature, engine, asset};
}

}  // namespace brisquelle::engine_testing
