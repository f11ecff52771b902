// Reading yt-dlp's answers beside nlohmann's bare parse of the same bytes: a 24-entry search result and a
// full-size extraction document (formats and caption tracks as many as a music video has).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "fixtures/fixtures.h"
#include "tools/youtube/extraction.h"
#include "tools/youtube/search.h"

namespace {

using nlohmann::json;

std::string data_file(const char* name) {
    return brisquelle::testing::read_file(brisquelle::testing::source_dir() / "tests/tools/youtube/data" / name);
}

// The static is filled on the first call and kept, so the file is read once, before the timed
// loops, and both search cases parse the same bytes.
const std::string& search_document() {
    static const std::string bytes = data_file("search_24.json");
    return bytes;
}

// The recorded extraction grown to the size of a real one: 8 copies of its formats and 150 caption languages of
// 6 tracks each, every address of realistic length.
const std::string& extraction_document() {
    // Built once, on first use. The grown tree is dumped back to text because the benchmarks time
    // parsing from bytes, and both extraction cases share the result.
    static const std::string bytes = [] {
        json root = json::parse(data_file("extraction_split.json"));
        // A copy, not a reference: the loop below appends to root["formats"], which could
        // invalidate iterators into that array, and each round would copy the earlier copies too.
        const json formats = root["formats"];
        for (int copy = 1; copy < 8; ++copy) {
            for (json format : formats) {
                // The recorded formats count as the first copy, so the loop adds seven more. A
                // format_id of "18" would come back as "18-1" up to "18-7", which keeps the copies
                // distinct.
                format["format_id"] = format["format_id"].get<std::string>() + "-" + std::to_string(copy);
                root["formats"].push_back(std::move(format));
            }
        }
        json captions = json::object();
        for (int language = 0; language < 150; ++language) {
            const std::string code = "l" + std::to_string(language);
            for (const char* ext : {"json3", "srv1", "srv2", "srv3", "ttml", "vtt"}) {
                // captions[code] starts as null and the first push_back turns it into an array;
                // the three pairs become one object. 150 languages by 6 extensions give 900
                // tracks.
                captions[code].push_back(
                    {{"ext", ext},
                     {"url", "https://www.youtube.com/api/timedtext?v=dQw4w9WgXcQ&ei=abcdefghijkl&caps=asr&opi=112496729"
                             "&xoaf=5&hl=en&ip=0.0.0.0&ipbits=0&expire=1718030000&sparams=ip%2Cipbits%2Cexpire%2Cv%2Cei"
                             "%2Ccaps%2Copi%2Cxoaf&signature=ABCDEF0123456789ABCDEF0123456789ABCDEF01&key=yt8&kind=asr"
                             "&lang=en&tlang=" +
                                 code + "&fmt=" + ext},
                     {"name", "Langue " + code + " (générée automatiquement)"}});
            }
        }
        root["automatic_captions"] = std::move(captions);
        return root.dump();
    }();
    return bytes;
}

void BM_SearchBareParse(benchmark::State& state) {
    const std::string& bytes = search_document();
    // The parsed tree is a temporary destroyed within the iteration, so freeing it is timed along
    // with the parse.
    for (auto _ : state) benchmark::DoNotOptimize(json::parse(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SearchBareParse);

void BM_SearchRead(benchmark::State& state) {
    const std::string& bytes = search_document();
    for (auto _ : state) {
        auto entries = brisquelle::parse_search_results(bytes);
        // The count is checked as well as the success, since a reader that dropped entries would
        // do less work and its time would not compare with the bare parse.
        if (!entries.ok() || entries->size() != 24) state.SkipWithError("search answer not read");
        benchmark::DoNotOptimize(entries);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SearchRead);

void BM_ExtractionBareParse(benchmark::State& state) {
    const std::string& bytes = extraction_document();
    for (auto _ : state) benchmark::DoNotOptimize(json::parse(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    // The document is generated, so its final size is reported beside the timings.
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ExtractionBareParse);

void BM_ExtractionRead(benchmark::State& state) {
    const std::string& bytes = extraction_document();
    for (auto _ : state) {
        auto info = brisquelle::parse_stream_info(bytes, brisquelle::StreamQuality::lines(720));
        if (!info.ok()) state.SkipWithError("extraction answer not read");
        benchmark::DoNotOptimize(info);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ExtractionRead);

}  // namespace
