// The idle main window beside a bare Qt Quick window program of the same kind, both under a private X server:
// each program is started and left alone once its start has come to rest (two seconds without a frame); its
// resident set is then read from /proc, and its CPU time over the ten seconds that follow, as a share of one
// core, with the frames it presented meanwhile (both renderers).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "fixtures/fixtures.h"
#include "platform/process.h"
#include "render_log.h"

namespace {

using namespace brisquelle;
using namespace std::chrono_literals;

testing::Xvfb& display() {
    static testing::Xvfb x;
    return x;
}

long resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// User and system time of the whole process (every thread), in clock ticks.
long cpu_ticks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto end_of_name = text.rfind(')');
    if (end_of_name == std::string::npos) return -1;
    std::istringstream fields(text.substr(end_of_name + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {  // field 3 is the state
        if (i == 14) utime = std::stol(field);
        if (i == 15) {
            stime = std::stol(field);
            return utime + stime;
        }
    }
    return -1;
}

struct Idle {
    long resident_kib = -1;
    double cpu_percent = -1;
    int frames = 0;  // presented during the ten seconds
};

// Starts the program, waits for its first frame, then measures as the header says.
Idle measure_idle(const std::string& program, const std::vector<std::string>& args, bool software) {
    testing::TempDir home;
    SpawnOptions options;
    options.argv = {program};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    std::vector<std::string> env = {"DISPLAY=" + display().display(), "QSG_RENDER_LOOP=basic",
                                    "HOME=" + home.path().string(), "XDG_RUNTIME_DIR=" + home.path().string(),
                                    "QT_LOGGING_RULES=qt.scenegraph.time.renderloop=true"};
    if (software) env.push_back("QT_QUICK_BACKEND=software");
    options.environment = environment_with(env);
    options.capture_stderr = true;
    auto child = spawn_process(options);
    if (!child) return {};
    if (bench::frame_count(bench::read_log(*child, 20s, true)) == 0) {
        child->kill();
        return {};
    }
    // The start's own work (the home suggestions' searches, with the header's shimmer) first comes to rest: two
    // seconds without a frame, within thirty.
    const auto settle_bound = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < settle_bound &&
           bench::frame_count(bench::read_log(*child, 2s, false)) > 0) {
    }
    Idle idle;
    idle.resident_kib = resident_kib(child->pid());
    // The render loop's log is drained meanwhile (a full pipe would stop the program), and its frames counted.
    const long before = cpu_ticks(child->pid());
    const auto start = std::chrono::steady_clock::now();
    const std::string log = bench::read_log(*child, 10s, false);
    const long after = cpu_ticks(child->pid());
    idle.frames = bench::frame_count(log);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (before >= 0 && after >= before) {
        idle.cpu_percent = 100.0 * double(after - before) / double(::sysconf(_SC_CLK_TCK)) / wall;
    }
    child->kill();
    return idle;
}

void run(benchmark::State& state, const std::string& program, const std::vector<std::string>& args, bool software) {
    Idle idle;
    for (auto _ : state) idle = measure_idle(program, args, software);
    if (idle.resident_kib < 0 || idle.cpu_percent < 0) {
        state.SkipWithError("no idle window");
        return;
    }
    state.counters["resident_MiB"] = double(idle.resident_kib) / 1024;
    state.counters["idle_cpu_pct"] = idle.cpu_percent;
    state.counters["idle_frames"] = idle.frames;
}

void BM_MainWindowIdleSoftware(benchmark::State& state) {
    run(state, testing::built_program().string(), {"--software"}, true);
}
void BM_BareWindowIdleSoftware(benchmark::State& state) { run(state, BASELINE_PROGRAM, {}, true); }
void BM_MainWindowIdleOpenGl(benchmark::State& state) { run(state, testing::built_program().string(), {}, false); }
void BM_BareWindowIdleOpenGl(benchmark::State& state) { run(state, BASELINE_PROGRAM, {}, false); }

BENCHMARK(BM_MainWindowIdleSoftware)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWindowIdleSoftware)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainWindowIdleOpenGl)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWindowIdleOpenGl)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
