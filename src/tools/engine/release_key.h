#pragma once
// The built-in trust anchor of engine updates: the public key that signs yt-dlp releases. Public data, never a
// setting: whoever could replace it could install an engine that yt-dlp never signed.

#include <string_view>

namespace brisquelle {

// The key in OpenPGP packet form (not armored), as gpgv takes it for a keyring.
std::string_view release_key_packets();

inline constexpr std::string_view kReleaseKeyFingerprint = "AC0CBBE6848D6A873464AF4E57CF65933B5A7581";

}  // namespace brisquelle
