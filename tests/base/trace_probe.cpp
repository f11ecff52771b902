// A child for the trace tests: the trace switches are read once per process, so each case runs here with its
// own environment.
//   trace_probe lines MSG...    writes each message through trace_line
//   trace_probe tid             prints the kernel thread id on stdout, then writes one line
//   trace_probe threads N       N threads write 200 long lines each at once
//   trace_probe mixed N         N threads write 200 trace lines and 200 present-trace lines each at once, on
//                               a line-buffered stream
//   trace_probe allocations     prints how many allocations 1000 silent trace calls made

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/trace.h"
#include "platform/threads.h"
#include "window/present_trace.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
    using namespace brisquelle;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return 2;
    const std::string& mode = args[0];

    if (mode == "lines") {
        for (std::size_t i = 1; i < args.size(); ++i) trace_line(args[i]);
    } else if (mode == "tid") {
        std::printf("%ld\n", static_cast<long>(::syscall(SYS_gettid)));
        std::fflush(stdout);
        trace_line("perf.probe tid");
    } else if (mode == "threads") {
        const int count = std::stoi(args.at(1));
        const std::string payload(300, 'x');
        std::vector<ThreadHandle> threads;
        for (int t = 0; t < count; ++t) {
            auto handle = ThreadHandle::spawn("writer-" + std::to_string(t), [t, &payload](std::stop_token) {
                for (int i = 0; i < 200; ++i) trace_line_fmt("perf.probe writer={} line={} {}", t, i, payload);
            });
            if (!handle) return 3;
            threads.push_back(std::move(handle.value()));
        }
    } else if (mode == "mixed") {
        // The standard-error stream as the player leaves it: the sound server's client library sets it
        // line-buffered once it has been used, and its one-byte buffer stays.
        std::fputs("probe\n", stderr);
        setlinebuf(stderr);
        const int count = std::stoi(args.at(1));
        const std::string payload(300, 'x');
        std::vector<ThreadHandle> threads;
        for (int t = 0; t < count; ++t) {
            auto handle = ThreadHandle::spawn("writer-" + std::to_string(t), [t, &payload](std::stop_token) {
                for (int i = 0; i < 200; ++i) {
                    trace_line_fmt("perf.probe writer={} line={} {}", t, i, payload);
                    print_present_trace("perf.present.probe writer=" + std::to_string(t) + " " + payload);
                }
            });
            if (!handle) return 3;
            threads.push_back(std::move(handle.value()));
        }
    } else if (mode == "allocations") {
        const long before = allocations.load();
        for (int i = 0; i < 1000; ++i) {
            trace_line("perf.probe silent");
            trace_line_fmt("perf.probe silent value={} text={}", i, "abc");
        }
        std::printf("%ld\n", allocations.load() - before);
    } else {
        return 2;
    }
    return 0;
}
