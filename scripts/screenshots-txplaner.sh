#!/usr/bin/env bash
# Screenshots of TxPlaner under a virtual 1024x768 display: the schedule window and the
# pages of the scheduled-task wizard, in English and German, in <build>/screenshots
# (build/ or $BUILD_DIR). A stand-in systemctl answers for the user manager, so no real
# timer is ever made. Needs xvfb-run, xdotool and ImageMagick.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
out=$build/screenshots
planer=$build/bin/txplaner
[ -x "$planer" ] || { echo "missing $planer: build the target txplaner first" >&2; exit 1; }
mkdir -p "$out"

# Waits for a window whose title holds the text; prints its id.
window_named() {
    local wid=""
    for _ in $(seq 50); do
        wid=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1) &&
            [ -n "$wid" ] && break
        sleep 0.2
    done
    [ -n "$wid" ] || { echo "no window \"$1\"" >&2; return 1; }
    echo "$wid"
}

shot() { sleep 0.8; import -window root "$out/txplaner-$lang-$1.png"; }

if [ "${1:-}" = "--inside" ]; then
    work=$2 lang=$3
    for _ in $(seq 25); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.2; done
    export HOME=$work LANGUAGE=$lang LC_ALL=$lang.UTF-8 PATH=$work/bin:$PATH
    "$planer" &
    pid=$!
    wid=$(window_named "backup schedules|Sicherungspl")
    xdotool windowmove "$wid" 20 20
    shot window
    # Focus goes from the list to the name field, then on to "Create ... Scheduled Task".
    xdotool windowfocus --sync "$wid" key Tab
    for _ in $(seq 14); do xdotool key Tab; done
    xdotool key space
    wiz=$(window_named "Wizard|Assistent")
    xdotool windowmove "$wiz" 60 40
    shot wizard-options
    xdotool key Return
    shot wizard-schedule
    xdotool key Return
    shot wizard-account
    xdotool key Escape
    sleep 0.5
    xdotool windowfocus --sync "$wid" key Escape 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" || true
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/Documents/Tresorix" "$work/.config/Tresorix6"
cat >"$work/bin/systemctl" <<'STUB'
#!/bin/sh
# Stands in for the user manager: running, and every request done.
case "$*" in *is-system-running*) echo running ;; esac
exit 0
STUB
chmod +x "$work/bin/systemctl"
printf '[Global]\nDestination=%s/backup\n' "$work" >"$work/Documents/Tresorix/Thunderbird mail.buj"
printf '[Global]\nDestination=%s/backup\n' "$work" >"$work/Documents/Tresorix/Documents.buj"
cat >"$work/.config/Tresorix6/TxPlaner.ini" <<INI
[Config]
Count=2
[Sched00]
Name=Weekly mail
Task=$work/Documents/Tresorix/Thunderbird mail.buj
Cycles=2
Steps=7
FirstDay=1
Differential=1
[Sched01]
Name=Documents in steps
Task=$work/Documents/Tresorix/Documents.buj
Cycles=3
Steps=5
FirstDay=0
Differential=0
INI
for lang in en de; do
    xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$work" "$lang"
done
echo "screenshots in $out"
