/*
 * Runs one search through the application's own search call on a named worker thread, joins it,
 * then turns the outcome into a printed count or a failure exit.
 */
#include <optional>

#include <fmt/format.h>

#include "core/console/console_modes.h"
#include "platform/threads.h"
#include "tools/youtube/search.h"

namespace brisquelle {
namespace {

constexpr std::uint64_t kDiagnosticResultCount = 24;

Result<std::vector<VideoEntry>> run_diagnostic_search_worker(const std::string& query) {
    const CancelFlag never_cancelled{false};
    return search_videos(query, kDiagnosticResultCount, &never_cancelled);
}

}  // namespace

// Main thread; the search itself runs on "youtube-search-cli", which is joined before the report.
int run_diagnose_search(ModeArgs args) {
    const std::string query = args.empty() ? std::string("Jazz") : args[0];
    // Stays empty until the worker stores something, so a thread that ended without a result is
    // told apart from a search that returned an error.
    std::optional<Result<std::vector<VideoEntry>>> outcome;
    Result<ThreadHandle> worker = ThreadHandle::spawn(
        "youtube-search-cli", [&](std::stop_token) { outcome.emplace(run_diagnostic_search_worker(query)); });
    if (!worker) return fail_mode(fmt::format("Worker de diagnostic : {}", worker.error().message));
    // The worker writes through references to `query` and `outcome`: both must outlive it, and
    // `outcome` may be read only after this join.
    const bool ended_normally = worker->join();
    if (!ended_normally || !outcome) return fail_mode("Worker de recherche interrompu");
    if (!*outcome) return fail_mode(fmt::format("Recherche : {}", outcome->error().message));
    fmt::print(stdout, "Recherche applicative : {} vidéos reçues et analysées.\n", (*outcome)->size());
    std::fflush(stdout);
    return 0;
}

}  // namespace brisquelle
