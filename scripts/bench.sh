#!/usr/bin/env bash
# Builds the benchmarks (tree ./build-bench) and runs them all, or those named.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
if [ ! -f build-bench/build.ninja ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVARIN_BENCH=ON -DBUILD_TESTING=OFF
fi
cmake --build build-bench -j "$(nproc)"
for b in build-bench/bench/*; do
  [ -x "$b" ] || continue
  if [ $# -eq 0 ] || [[ " $* " == *" $(basename "$b") "* ]]; then
    echo "== $(basename "$b")"
    # The server benchmark runs beside a throwaway PostgreSQL when there is one.
    if [ "$(basename "$b")" = bench_server ] && ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1; then
      QT_QPA_PLATFORM=offscreen ./scripts/with-postgres.sh "$b"
    else
      QT_QPA_PLATFORM=offscreen "$b"
    fi
  fi
done
