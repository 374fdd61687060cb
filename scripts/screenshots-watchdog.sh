#!/usr/bin/env bash
# Screenshots of TxWatchdog under a virtual 1024x768 display: the main window while it
# monitors (English and German) and the information window that stands in for the tray
# icon where there is no notification area, in <build>/screenshots (build/ or
# $BUILD_DIR). Needs xvfb-run, xdotool and ImageMagick.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
out=$build/screenshots
program=$build/bin/txwatchdog
[ -x "$program" ] || { echo "missing $program: build the target txwatchdog first" >&2; exit 1; }
mkdir -p "$out"

# Waits for a window whose title holds $1; prints its id.
window_of() {
    local wid=""
    for _ in $(seq 50); do
        wid=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) &&
            [ -n "$wid" ] && break
        sleep 0.2
    done
    [ -n "$wid" ] || { echo "no window \"$1\"" >&2; return 1; }
    echo "$wid"
}

# settings SYSTRAY: the program's settings with two tasks, one of them gone.
settings() {
    cat >"$work/.config/Tresorix6/TxWatchdog.ini" <<INI
[Config]
Interval=600
SysTray=$1
WriteLog=1
Count=2
[Monitor00]
BackupTask=$work/jobs/documents.buj
Directory=$work/Documents
RetainBak=2
Enabled=1
Count=2
File000=Reports/2024 quarterly numbers.ods
File001=Letters/to the landlord.odt
[Monitor01]
BackupTask=$work/jobs/documents.buj
Directory=$work/Pictures from the last holiday
Enabled=1
INI
}

if [ "${1:-}" = "--inside" ]; then
    work=$2 lang=$3
    for _ in $(seq 25); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.2; done
    export HOME=$work XDG_CONFIG_HOME=$work/.config LANGUAGE=$lang LC_ALL=$lang.UTF-8
    settings 0
    "$program" /force &
    pid=$!
    wid=$(window_of "TxWatchdog")
    xdotool windowmove "$wid" 20 20
    echo "changed" >>"$work/Documents/Letters/note.txt"
    sleep 2.5
    import -window root "$out/watchdog-$lang-main.png"
    kill -TERM "$pid"
    wait "$pid" || true
    if [ "$lang" = en ]; then
        settings 1
        "$program" /force &
        pid=$!
        window_of "TxWatchdog" >/dev/null
        sleep 4
        import -window root "$out/watchdog-$lang-info.png"
        kill -TERM "$pid"
        wait "$pid" || true
    fi
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/jobs" "$work/.config/Tresorix6" "$work/Documents/Reports" \
    "$work/Documents/Letters" "$work/Backup"
echo "numbers" >"$work/Documents/Reports/2024 quarterly numbers.ods"
echo "letter" >"$work/Documents/Letters/to the landlord.odt"
cat >"$work/jobs/documents.buj" <<JOB
[Global]
Destination=$work/Backup
DestMode=0
DirCount=1
Compress=1
[Dir000]
Source=$work/Documents
BackupMode=1
JOB
for lang in en de; do
    xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inside "$work" "$lang"
done
echo "written: $out/watchdog-*.png"
