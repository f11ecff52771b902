#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test: the normal build, the sanitizer build of the unit,
# integration and window tests, and a short run of each fuzzing target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja
cmake --build build -j "$jobs"
cmake --build build --target all_qmllint
(cd build && ctest --output-on-failure -j "$jobs" --timeout 600 -LE desktop)

# The users' desktop, on its own: the watch road under LANG=fr_FR.UTF-8 (once under en_US.UTF-8, the locales compiled
# at test time) and without any sound output, on both video paths; the captions and the stock controls in the font
# the program really uses.
(cd build && ctest --output-on-failure -j "$jobs" --timeout 600 -L desktop)

cmake -S . -B build-asan -G Ninja -DBRISQUELLE_SANITIZE=ON -DBRISQUELLE_BENCHMARKS=OFF
cmake --build build-asan -j "$jobs"
# The unit and integration tests, those in the window included, with every leak counted; then the window and
# QML component tests, where Qt's software renderer leaks a control's image texture once per process with
# stacks no suppression can name: their leaks count when the program's own frames allocated them. The
# end-to-end runs of the built program stay with the normal build. The leak check scans no thread-local storage:
# Debian 12's sanitizer at times records a nonsense range for a library's dynamic TLS and dies scanning it, and
# what only thread-local storage holds at the exit is the loader's own. It prints no list of the suppressions it used:
# that list lands in the standard error of the tests' child programs, which the tests read line by line.
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$PWD/../tests/lsan.supp":use_tls=0:print_suppressions=0 \
   UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j "$jobs" --timeout 600 -L 'unit|integration')
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$PWD/../tests/lsan.supp":use_tls=0:print_suppressions=0:exitcode=0 \
   UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j "$jobs" --timeout 600 -L gui -LE 'integration|e2e')
scripts/own_leaks.py build-asan/Testing/Temporary/LastTest.log

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DBRISQUELLE_FUZZ=ON -DBRISQUELLE_TESTS=OFF \
  -DBRISQUELLE_BENCHMARKS=OFF
cmake --build build-fuzz -j "$jobs" --target fuzz_all
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  corpus=$(mktemp -d)
  seeds=fuzz/corpus/$(basename "$target")
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  "$target" -max_total_time=5 -rss_limit_mb=2048 "$corpus" 2>&1 | tail -n 1
  rm -rf "$corpus"
done
echo "Fuzzing : aucune erreur."
