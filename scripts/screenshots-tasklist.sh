#!/usr/bin/env bash
# Screenshots of the scheduled task list on a store of three tasks, in English and German,
# in <build>/screenshots (build/ or $BUILD_DIR): the list's Qt Test saves the window it
# shows when TX_SCREENSHOT_DIR is set.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
out=$build/screenshots
test=$build/tests/test_tasklist
[ -x "$test" ] || { echo "missing $test: build the target test_tasklist first" >&2; exit 1; }
cmake --build "$build" --target tx_catalogs tresorix-task >/dev/null
mkdir -p "$out"
# The test compares English texts, so its German run reports differences; the window is
# saved before it compares.
for lang in en de; do
    rm -f "$out/tasklist-$lang.png"
    TX_SCREENSHOT_DIR=$out TX_SCREENSHOT_LANG=$lang QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
        "$test" listsTheProgramsTasksWithTheirStatus >/dev/null 2>&1 || [ "$lang" != en ]
    [ -f "$out/tasklist-$lang.png" ] || { echo "no screenshot in $lang" >&2; exit 1; }
    echo "$out/tasklist-$lang.png"
done
