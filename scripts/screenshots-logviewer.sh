#!/usr/bin/env bash
# Screenshots of the log viewer under a virtual 1024x768 display, showing a real engine log
# (three runs, two error lines) with the second error line selected, in English and German,
# in <build>/screenshots (build/ or $BUILD_DIR). Needs xvfb-run, xdotool and ImageMagick.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
out=$build/screenshots
viewer=$build/bin/logview_demo
log=$top/tests/dialogs/showmemo/data/engine-backup.log
[ -x "$viewer" ] || { echo "missing $viewer: build the targets logview_demo tx_catalogs" >&2; exit 1; }
mkdir -p "$out"

if [ "${1:-}" = "--inside" ]; then
    lang=$2
    for _ in $(seq 25); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.2; done
    "$viewer" "$log" "$lang" &
    pid=$!
    wid=""
    for _ in $(seq 50); do
        wid=$(xdotool search --onlyvisible --class logview_demo 2>/dev/null | head -1) &&
            [ -n "$wid" ] && break
        sleep 0.2
    done
    [ -n "$wid" ] || { echo "the viewer did not open" >&2; kill "$pid"; exit 1; }
    sleep 1.5
    import -window root "$out/logviewer-$lang.png"
    xdotool windowfocus "$wid" key Escape
    sleep 0.5
    kill "$pid" 2>/dev/null || true
    wait "$pid" || true
    exit 0
fi

for lang in en de; do
    xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$lang"
done
ls -1 "$out"/logviewer-*.png
