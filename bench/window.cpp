// Time from process start to the first presented frame of the main window, beside a minimal Qt Quick window
// program, both under the same private X server (software and OpenGL on llvmpipe).

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "fixtures/fixtures.h"
#include "platform/process.h"
#include "render_log.h"

namespace {

using namespace brisquelle;

testing::Xvfb& display() {
    static testing::Xvfb x;
    return x;
}

// Starts the program with Qt's per-frame render-loop log on, and returns the seconds until its first frame
// line (or -1 after 20 s).
double seconds_to_first_frame(const std::string& program, const std::vector<std::string>& args, bool software) {
    std::vector<std::string> env = {"DISPLAY=" + display().display(), "QSG_RENDER_LOOP=basic",
                                    "QT_LOGGING_RULES=qt.scenegraph.time.renderloop=true"};
    if (software) env.push_back("QT_QUICK_BACKEND=software");
    SpawnOptions options;
    options.argv = {program};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.environment = environment_with(env);
    options.capture_stderr = true;
    const auto start = std::chrono::steady_clock::now();
    auto child = spawn_process(options);
    if (!child) return -1;
    const bool framed = bench::frame_count(bench::read_log(*child, std::chrono::seconds(20), true)) > 0;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    child->kill();
    return framed ? s : -1;
}

void run(benchmark::State& state, const std::string& program, const std::vector<std::string>& args, bool software) {
    for (auto _ : state) {
        const double s = seconds_to_first_frame(program, args, software);
        if (s < 0) {
            state.SkipWithError("no frame within 20 s");
            return;
        }
        state.SetIterationTime(s);
    }
}

void BM_BrisquelleFirstFrameOpenGl(benchmark::State& state) {
    run(state, testing::built_program().string(), {}, false);
}
void BM_BaselineFirstFrameOpenGl(benchmark::State& state) { run(state, BASELINE_PROGRAM, {}, false); }
void BM_BrisquelleFirstFrameSoftware(benchmark::State& state) {
    run(state, testing::built_program().string(), {"--software"}, true);
}
void BM_BaselineFirstFrameSoftware(benchmark::State& state) { run(state, BASELINE_PROGRAM, {}, true); }

BENCHMARK(BM_BrisquelleFirstFrameOpenGl)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineFirstFrameOpenGl)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrisquelleFirstFrameSoftware)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineFirstFrameSoftware)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
