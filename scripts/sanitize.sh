#!/usr/bin/env bash
# Builds every program and test with AddressSanitizer and
# UndefinedBehaviorSanitizer in ./build-sanitize and runs the suites there
# (the PostgreSQL ones on a throwaway server). Arguments go to ctest, e.g.
#   scripts/sanitize.sh -R tst_taxrules
# A memory error or undefined behaviour stops the test that met it.
set -euo pipefail
cd "$(dirname "$0")/.."
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" -DZELVARIN_TEST_TIMEOUT=3600 >/dev/null
cmake --build build-sanitize -j "$(nproc)"
cd build-sanitize
# Leaks are not looked for: the toolkit keeps caches (fonts, plugins) until exit.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
QT_QPA_PLATFORM=offscreen ../scripts/with-postgres.sh ctest --output-on-failure -j "$(nproc)" "$@"
