/*
 * Resolves one address from the command line to a channel and prints its name, id and page, then
 * fetches the newest videos by that id and prints how many came back.
 */
#include <cstdio>

#include <fmt/format.h>

#include "channels/channel_address.h"
#include "channels/channel_lookup.h"
#include "core/console/console_modes.h"

namespace brisquelle {

// Main thread. Resolves the address and lists the channel's newest videos; the library is never opened.
int run_diagnose_channel(ModeArgs args) {
    if (args.empty()) return fail_mode("Adresse de chaîne manquante");
    // Both lookups take a cancel flag; this one stays false, so nothing here interrupts them.
    const CancelFlag never_cancelled{false};
    Result<ChannelIdentity> identity = resolve_channel_address(args[0], &never_cancelled);
    if (!identity) return fail_mode(identity.error().message);
    fmt::print(stdout, "Chaîne : {} · {} · {}\n", identity->name, identity->id, channel_page_url(identity->id));
    // Flushed before the second lookup, so the channel line is out even if the fetch fails.
    std::fflush(stdout);
    Result<std::vector<VideoEntry>> videos = fetch_channel_latest_videos(identity->id, &never_cancelled);
    if (!videos) return fail_mode(videos.error().message);
    fmt::print(stdout, "{} publications récupérées ; aucune donnée enregistrée.\n", videos->size());
    std::fflush(stdout);
    return 0;
}

}  // namespace brisquelle
