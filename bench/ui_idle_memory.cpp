// Resident memory of the idle main window beside a bare Qt Quick window program, both on the software renderer
// under a private X server: each program is started, left idle for two seconds after its first frame, and its
// resident set is read from /proc.

#include <benchmark/benchmark.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "fixtures/fixtures.h"
#include "platform/process.h"

namespace {

using namespace brisquelle;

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

// Starts the program, waits for its first frame and two idle seconds, and returns its resident KiB (or -1).
long idle_resident_kib(const std::string& program, const std::vector<std::string>& args) {
    testing::TempDir home;
    SpawnOptions options;
    options.argv = {program};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.environment = environment_with({"DISPLAY=" + display().display(), "QSG_RENDER_LOOP=basic",
                                            "QT_QUICK_BACKEND=software", "HOME=" + home.path().string(),
                                            "XDG_RUNTIME_DIR=" + home.path().string(),
                                            "QT_LOGGING_RULES=qt.scenegraph.time.renderloop=true"});
    options.capture_stderr = true;
    auto child = spawn_process(options);
    if (!child) return -1;
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen.find("rendered in") == std::string::npos && seen.find("Frame rendered") == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) {
            child->kill();
            return -1;
        }
        pollfd fd{child->stderr_pipe().get(), POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<size_t>(n));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long kib = resident_kib(child->pid());
    child->kill();
    return kib;
}

void run(benchmark::State& state, const std::string& program, const std::vector<std::string>& args) {
    long kib = -1;
    for (auto _ : state) kib = idle_resident_kib(program, args);
    if (kib < 0) {
        state.SkipWithError("no idle window");
        return;
    }
    state.counters["resident_MiB"] = double(kib) / 1024;
}

void BM_MainWindowIdleMemory(benchmark::State& state) { run(state, testing::built_program().string(), {"--software"}); }
void BM_BareWindowIdleMemory(benchmark::State& state) { run(state, BASELINE_PROGRAM, {}); }

BENCHMARK(BM_MainWindowIdleMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWindowIdleMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
