#!/usr/bin/env bash
# Configures (once) and builds the Release tree in ./build, the benchmarks
# included (built, not run: scripts/bench.sh runs them), so a change that
# breaks one fails here. A compiler warning stops the build (ZELVARIN_WERROR):
# CI runs this through ./test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVARIN_WERROR=ON -DZELVARIN_BENCH=ON "$@"
elif ! grep -q '^ZELVARIN_BENCH:BOOL=ON' build/CMakeCache.txt; then
  cmake -S . -B build -DZELVARIN_BENCH=ON "$@"
fi
cmake --build build -j "$(nproc)"
