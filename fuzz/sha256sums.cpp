// SHA2-256SUMS as published with a release, and gpgv's status output: a found digest is always 64 lower-case
// hexadecimal digits.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/engine/engine_files.h"
#include "tools/engine/engine_verify.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto digest = brisquelle::find_manifest_digest(bytes);
    if (digest && !brisquelle::is_lower_hex_digest(*digest)) std::abort();
    (void)brisquelle::check_gpgv_status(bytes, "AC0CBBE6848D6A873464AF4E57CF65933B5A7581");
    return 0;
}
