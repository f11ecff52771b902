// "--diagnose-player": libmpv starts on the software video path with the 30 s buffer profile.

#include <charconv>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "core/console/console_modes.h"
#include "base/text.h"
#include "core/startup.h"
#include "playback/libmpv.h"
#include "playback/player.h"
#include "playback/player_commands.h"
#include "tools/engine/engine_run.h"

namespace brisquelle {
namespace {

// Accepts the text only if all of it is a number: "30" gives 30, while "yes" fails at once and
// "64MiB" stops after 64, so both give nullopt.
std::optional<double> as_number(const std::string& text) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The property "options/{name}" of every numeric option of the 30 s profile must read back as set.
Status check_buffer_options(const Player& player) {
    for (const auto& [name, expected_text] : buffer_profile_options(30)) {
        const auto expected = as_number(expected_text);
        // Options whose value is not a number are skipped, not compared.
        if (!expected) continue;
        const std::string property = "options/" + name;
        // c_str() would be cut at an embedded zero byte, and mpv would be asked for another
        // property.
        if (property.find('\0') != std::string::npos) return error("Option invalide");
        // An unreadable property counts as 0, which is reported as a mismatch when the expected
        // value is, say, 30.
        const double read = read_mpv_double(player.lib(), player.handle(), property.c_str()).value_or(0);
        if (std::fabs(read - *expected) > 0.01) {
            return error(fmt::format("Tampon mpv : {} = {}, attendu {}", property, read, *expected));
        }
    }
    return {};
}

}  // namespace

int run_diagnose_player(ModeArgs) {
    // A missing engine is only printed here; the libmpv check still runs and decides the exit
    // status.
    auto target = engine_run_target();
    const std::string engine = target ? lossy_utf8(target->executable.string())
                                      : fmt::format("indisponible : {}", target.error().message);
    fmt::print("yt-dlp : {}\n", engine);
    std::fflush(stdout);

    auto config = std::make_shared<SoftwareRenderConfig>(read_software_render_mode());
    // The closing 30 in the settings must agree with the 30 in check_buffer_options, which
    // compares the player with that profile.
    auto player = create_player(nullptr, PlayerSettings{0, 70, false, false, 30}, SoftwareOutput{config});
    if (!player) return fail_mode(player.error().message);
    Status checked = check_buffer_options(**player);
    // Dropped before the result is examined, so the player is released after a failed check too.
    drop_player(std::move(player).value());
    if (!checked) return fail_mode(checked.error().message);
    fmt::print("libmpv : initialisation, rendu logiciel et options du tampon 30 s vérifiés\n");
    return 0;
}

}  // namespace brisquelle
