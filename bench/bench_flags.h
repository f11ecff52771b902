#pragma once
// The start of a benchmark program whose runs need flags of their own (repetitions, a random interleaving, the
// aggregates only).

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace brisquelle::bench {

// Starts Google Benchmark with `defaults` ahead of the command line's own flags, which come after them and win;
// false, once the library has said which, when a flag is unknown.
inline bool initialize_with(int argc, char** argv, std::initializer_list<const char*> defaults) {
    // Kept for the program's life, as the library may read its arguments later.
    static std::vector<std::string> texts;
    static std::vector<char*> args;
    texts.assign(defaults.begin(), defaults.end());
    args = {argv[0]};
    for (std::string& text : texts) args.push_back(text.data());
    args.insert(args.end(), argv + 1, argv + argc);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

}  // namespace brisquelle::bench
