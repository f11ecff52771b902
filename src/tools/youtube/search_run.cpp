/*
 * Runs a YouTube search through yt-dlp and blocks the calling thread meanwhile. search_videos
 * checks the text, asks engine_run_target for the executable and temporary folder, runs the
 * process under a time limit and cancel flag, and passes the output to parse_search_results. A
 * stage that fails returns its error at once, so the later trace lines do not appear.
 */
#include <fmt/format.h>

#include "base/trace.h"
#include "tools/engine/engine_run.h"
#include "base/text.h"
#include "tools/youtube/search.h"

namespace brisquelle {

std::vector<std::string> search_arguments(std::string_view query, std::uint64_t count) {
    // yt-dlp reads the result count from the target's prefix: 20 and "lofi" give
    // "ytsearch20:lofi".
    return {"--ignore-config", "--no-cache-dir",     "--no-playlist", "--flat-playlist",
            "--dump-single-json", "--socket-timeout", "12",           "--retries",
            "1",                  "--",               fmt::format("ytsearch{}:{}", count, query)};
}

std::optional<Error> search_query_refusal(std::string_view text) {
    if (!is_valid_utf8(text)) return error("Saisissez une recherche en texte Unicode valide.");
    // Counts scalar values rather than bytes, so a two-byte "é" counts once. A query of spaces
    // trims to 0 and is refused.
    const std::size_t length = count_scalar_values(trim_unicode_space(text));
    if (length == 0 || length > kSearchQueryMaxCharacters) {
        return error("Saisissez une recherche de 1 à 300 caractères.");
    }
    return std::nullopt;
}

Result<std::vector<VideoEntry>> search_videos(std::string_view text, std::uint64_t count, const CancelFlag* cancel) {
    trace_line("search.worker.begin");
    if (std::optional<Error> refused = search_query_refusal(text)) return std::move(*refused);
    // The check above trimmed only for measuring; the same trim here makes the query sent the one
    // that was measured.
    const std::string_view query = trim_unicode_space(text);

    trace_line("search.engine.snapshot.begin");
    Result<EngineRunTarget> target = engine_run_target();
    if (!target) return std::move(target).error();
    trace_line("search.engine.snapshot.end");
    const std::string executable = target->executable.string();
    if (!is_valid_utf8(executable)) return error("Chemin du moteur invalide");

    ProcessOutput output = run_process(ProcessRun{executable, search_arguments(query, count), kSearchTimeLimitSeconds,
                                                  cancel, target->temporary_folder, true});
    if (!output) return std::move(output).error();

    trace_line_fmt("search.parse.begin bytes={}", output->size());
    Result<std::vector<VideoEntry>> entries = parse_search_results(*output);
    trace_line_fmt("search.parse.end ok={}", entries.ok());
    return entries;
}

}  // namespace brisquelle
