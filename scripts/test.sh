#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, runs every test,
# then runs the core (non-Qt) tests once more under AddressSanitizer and UBSan.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
export CTEST_OUTPUT_ON_FAILURE=1
BUILD_DIR="$top/build" bash "$top/scripts/build.sh" -DTX_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$top/build" -j "$(nproc)" --timeout 900
BUILD_DIR="$top/build-asan" bash "$top/scripts/build.sh" -DTX_WERROR=ON -DTX_SANITIZE=ON \
  -DTX_GUI=OFF -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$top/build-asan" -j "$(nproc)" --timeout 900 -LE slow
