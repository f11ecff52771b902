// A silent trace call (every switch off) beside an empty out-of-line call.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "base/trace.h"

namespace {

// Without noinline the call could be inlined away, and DoNotOptimize gives the body an effect, so
// the loop keeps paying for a real call.
[[gnu::noinline]] void empty_call(std::string_view message) { benchmark::DoNotOptimize(message.data()); }

void BM_EmptyCall(benchmark::State& state) {
    for (auto _ : state) empty_call("perf.bench silent line");
}
BENCHMARK(BM_EmptyCall);

void BM_SilentTraceLine(benchmark::State& state) {
    for (auto _ : state) brisquelle::trace_line("perf.bench silent line");
}
BENCHMARK(BM_SilentTraceLine);

void BM_SilentTraceLineFmt(benchmark::State& state) {
    int value = 0;
    // The value rises before each call, 1 on the first, so the arguments are not all constants.
    for (auto _ : state) brisquelle::trace_line_fmt("perf.bench silent value={} text={}", ++value, "abc");
}
BENCHMARK(BM_SilentTraceLineFmt);

}  // namespace
