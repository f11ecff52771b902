// run_process beside bare posix_spawn + waitpid: the start of /bin/true (by spawn_process alone too, and with the
// child guard running, which the last benchmark starts), and reading 8 MiB of a child's output beside cat of the
// same bytes into /dev/null and beside a plain read loop on a pipe.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/child_guard.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "tools/process/process_runner.h"

extern char** environ;

namespace {

// 8 MiB in a file, removed at exit.
struct EightMiBFile {
    std::filesystem::path path =
        brisquelle::temporary_folder() / ("brisquelle-bench-runner-" + std::to_string(::getpid()) + ".bin");
    EightMiBFile() {
        std::ofstream out(path, std::ios::binary);
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 8; ++i) out << block;
    }
    ~EightMiBFile() { std::filesystem::remove(path); }
};

const EightMiBFile& eight_mib() {
    static const EightMiBFile file;
    return file;
}

// posix_spawn with standard input and output redirected from and to /dev/null, then waitpid.
void spawn_and_wait(benchmark::State& state, std::vector<std::string> argv) {
    std::vector<char*> pointers;
    for (auto& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (::posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ) != 0) {
            state.SkipWithError("posix_spawn failed");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}

void run_and_check(benchmark::State& state, brisquelle::ProcessRun run, std::size_t expected_bytes) {
    for (auto _ : state) {
        const auto output = brisquelle::run_process(run);
        if (!output || output.value().size() != expected_bytes) {
            state.SkipWithError("run_process failed");
            break;
        }
        benchmark::DoNotOptimize(output.value().data());
    }
}

void BM_Baseline_PosixSpawnTrue(benchmark::State& state) { spawn_and_wait(state, {"/bin/true"}); }

void spawn_process_and_wait(benchmark::State& state) {
    for (auto _ : state) {
        auto child = brisquelle::spawn_process({.argv = {"/bin/true"}});
        if (!child || !child->wait()) {
            state.SkipWithError("spawn_process failed");
            break;
        }
    }
}

void BM_SpawnProcessTrue(benchmark::State& state) { spawn_process_and_wait(state); }

// The same once the guard runs: the child's registration, and the program's message before the reap.
void BM_SpawnProcessTrueGuarded(benchmark::State& state) {
    if (!brisquelle::start_child_guard()) {
        state.SkipWithError("no guard");
        return;
    }
    spawn_process_and_wait(state);
}

void BM_RunProcessTrue(benchmark::State& state) {
    run_and_check(state, brisquelle::ProcessRun{"/bin/true", {}, 10, nullptr, std::nullopt, false}, 0);
}

void BM_Baseline_Cat8MiBToDevNull(benchmark::State& state) {
    spawn_and_wait(state, {"/bin/cat", eight_mib().path.string()});
    state.SetBytesProcessed(state.iterations() * 8 * (1 << 20));
}

// The least a program can do to hold a child's output: one pipe, a plain read loop, no caps or limits.
void BM_Baseline_Cat8MiBThroughPipe(benchmark::State& state) {
    const std::string path = eight_mib().path.string();
    for (auto _ : state) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            state.SkipWithError("pipe failed");
            break;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        char* argv[] = {const_cast<char*>("/bin/cat"), const_cast<char*>(path.c_str()), nullptr};
        pid_t pid = 0;
        const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string bytes;
        static char buffer[1 << 16];
        for (ssize_t got; rc == 0 && (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
        ::close(fds[0]);
        int status = 0;
        if (rc == 0) ::waitpid(pid, &status, 0);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * 8 * (1 << 20));
}

void BM_RunProcessRead8MiB(benchmark::State& state) {
    run_and_check(state, brisquelle::ProcessRun{"/bin/cat", {eight_mib().path.string()}, 10, nullptr, std::nullopt, false},
                  brisquelle::kStdoutCap);
    state.SetBytesProcessed(state.iterations() * 8 * (1 << 20));
}

}  // namespace

BENCHMARK(BM_Baseline_PosixSpawnTrue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpawnProcessTrue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunProcessTrue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_Cat8MiBToDevNull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_Cat8MiBThroughPipe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunProcessRead8MiB)->Unit(benchmark::kMillisecond);
// Last: the guard it starts stays for the rest of the process.
BENCHMARK(BM_SpawnProcessTrueGuarded)->Unit(benchmark::kMicrosecond);
