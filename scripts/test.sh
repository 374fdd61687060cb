#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, runs every test,
# then runs the core (non-Qt) tests once more under AddressSanitizer and UBSan,
# and every fuzzer for a few seconds.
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
# A few seconds of every fuzzer (clang), from a build of only the harnesses: each starts
# from its seed corpus in fuzz/corpus/<name without "fuzz_">; new inputs are thrown away.
fuzzers=(zipread gzipread encread passwordtext jobread profilesini)
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DTX_FUZZ=ON -DTX_TESTS=OFF \
  -DTX_GUI=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build-fuzz" -j "$(nproc)" --target "${fuzzers[@]/#/fuzz_}"
for name in "${fuzzers[@]}"; do
  scratch=$(mktemp -d)
  if ! "$top/build-fuzz/bin/fuzz_$name" -max_total_time=5 -timeout=10 -rss_limit_mb=2048 \
      "$scratch" "$top/fuzz/corpus/$name" >"$scratch.log" 2>&1; then
    tail -n 40 "$scratch.log"
    echo "fuzz_$name found a fault" >&2
    exit 1
  fi
  tail -n 1 "$scratch.log"
  rm -rf "$scratch" "$scratch.log"
done
