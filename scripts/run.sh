#!/usr/bin/env bash
# Sets up what is missing, builds Brisquelle and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build --target brisquelle
exec build/app/brisquelle "$@"
