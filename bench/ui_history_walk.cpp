// The history walked in the built program, on the OpenGL and the software paths: 500 rows whose thumbnails are
// 500 distinct real pictures (480 × 360 JPEGs) already in the disk cache, opened from the navigation, scrolled
// to the end with the wheel (one notch every 25 ms) and left for "Accueil"; beside it in the same run the same
// walk over 24 rows. Reported: the resident memory once the home page is at rest after each walk, and their
// ratio; for the 500 rows, the frames the render loop logged while the wheel turned (mean and 95th percentile),
// the thumbnail steps that found a row in view without its picture (the program's own trace), and the
// screenshots taken meanwhile that show the placeholder on a row.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>

#include "fixtures/fixtures.h"
#include "fixtures/gui/history_walk.h"

namespace {

using namespace brisquelle;
using namespace std::chrono_literals;

const std::vector<testing::fs::path>& photos() {
    static testing::TempDir folder;
    static const std::vector<testing::fs::path> made = testing::make_photos(folder.path(), 500);
    return made;
}

int lines_with(const std::string& log, const std::string& key) {
    int count = 0;
    for (auto at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) ++count;
    return count;
}

struct Walk {
    long resident_kib = -1;
    std::vector<testing::LoggedFrame> frames;  // during the wheel
    int steps_without_picture = 0;
    int shots = 0, shots_with_placeholder = 0;
};

Walk walk(int rows, bool opengl, std::string& error) {
    testing::HistoryWalk program(photos(), rows, opengl);
    Walk result;
    if (!(error = program.error()).empty()) return result;
    if (!program.open_page("Historique") || !program.settle(1s, 60s)) {
        error = "the history did not show";
        return result;
    }
    const std::size_t before = program.log().size();
    std::atomic<bool> turning{true};
    std::thread watcher([&] {
        while (turning) {
            const QImage shot = program.shot();
            if (shot.isNull()) continue;
            ++result.shots;
            result.shots_with_placeholder += testing::shows_placeholder(shot, testing::HistoryWalk::kThumbnails);
        }
    });
    program.wheel(rows * 5 + 20, 25ms);
    turning = false;
    watcher.join();
    const std::string scroll = program.log().substr(before);
    result.frames = testing::logged_frames(scroll);
    result.steps_without_picture = lines_with(scroll, "thumbnail.in-view-without-picture");
    if (!program.open_page("Accueil") || !program.settle(2s, 60s)) {
        error = "the home page did not come back";
        return result;
    }
    result.resident_kib = program.resident_kib();
    return result;
}

void BM_HistoryWalk(benchmark::State& state, bool opengl) {
    Walk small, large;
    for (auto _ : state) {
        std::string error;
        small = walk(24, opengl, error);
        if (error.empty()) large = walk(500, opengl, error);
        if (!error.empty()) return state.SkipWithError(error.c_str());
    }
    state.counters["resident_24_MiB"] = double(small.resident_kib) / 1024;
    state.counters["resident_500_MiB"] = double(large.resident_kib) / 1024;
    state.counters["resident_ratio"] = double(large.resident_kib) / double(small.resident_kib);
    // The frame's whole time, and its work without the wait for the swap (on OpenGL the swap waits for the
    // X server's pace).
    for (const auto& [name, part] : {std::pair{"scroll", &testing::LoggedFrame::total_ms},
                                     std::pair{"scroll_work", &testing::LoggedFrame::work_ms}}) {
        std::vector<double> ms;
        for (const testing::LoggedFrame& frame : large.frames) ms.push_back(frame.*part);
        if (ms.empty()) continue;
        std::sort(ms.begin(), ms.end());
        state.counters[std::string(name) + "_mean_ms"] = std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
        state.counters[std::string(name) + "_p95_ms"] = ms[ms.size() * 95 / 100];
    }
    state.counters["scroll_frames"] = double(large.frames.size());
    state.counters["steps_without_picture"] = large.steps_without_picture;
    state.counters["shots"] = large.shots;
    state.counters["shots_with_placeholder"] = large.shots_with_placeholder;
}

BENCHMARK_CAPTURE(BM_HistoryWalk, OpenGl, true)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_HistoryWalk, Software, false)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
