#!/usr/bin/env bash
# Configures (once) and builds the Release tree in ./build. A compiler
# warning stops the build (ZELVARIN_WERROR): CI runs this through ./test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVARIN_WERROR=ON "$@"
fi
cmake --build build -j "$(nproc)"
