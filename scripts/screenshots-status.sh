#!/usr/bin/env bash
# Screenshots of the engine's status window under a virtual 800x600 display: a run going
# on and a finished run, in English and German, in <build>/screenshots (build/ or
# $BUILD_DIR). Needs xvfb-run, xdotool and ImageMagick.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
out=$build/screenshots
engine=$build/bin/tresorix
[ -x "$engine" ] || { echo "missing $engine: build the target tresorix first" >&2; exit 1; }
mkdir -p "$out"

# Waits for the engine's window and moves it to the corner; prints its id.
window_of() {
    local wid=""
    for _ in $(seq 50); do
        wid=$(xdotool search --onlyvisible --class tresorix 2>/dev/null | head -1) &&
            [ -n "$wid" ] && break
        sleep 0.2
    done
    [ -n "$wid" ] || { echo "the status window did not open" >&2; return 1; }
    xdotool windowmove "$wid" 20 20
    echo "$wid"
}

# Inside the virtual display: one run stopped while it copies, one run to its end.
if [ "${1:-}" = "--inside" ]; then
    work=$2 lang=$3
    for _ in $(seq 25); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.2; done
    export HOME=$work LANGUAGE=$lang LC_ALL=$lang.UTF-8
    rm -rf "$work/backup"
    "$engine" "$work/jobs/large.buj" /prompt:wait /status:normal &
    pid=$!
    window_of >/dev/null
    sleep 2.5
    import -window root "$out/status-$lang-running.png"
    kill -TERM "$pid"
    wait "$pid" || true
    "$engine" "$work/jobs/small.buj" /prompt:wait &
    pid=$!
    wid=$(window_of)
    sleep 1.5
    import -window root "$out/status-$lang-finished.png"
    xdotool windowfocus "$wid" key Escape
    wait "$pid" || true
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/jobs" "$work/Documents/Reports/2024 quarterly numbers for the board" "$work/Mail"
# Data that does not compress, so that the gzip copies take a while.
head -c $((600 << 20)) /dev/urandom >"$work/Documents/Reports/2024 quarterly numbers for the board/scans of every signed contract.bin"
for i in $(seq 40); do head -c $((i * 5000)) /dev/urandom >"$work/Mail/message-$i.eml"; done

# job NAME SOURCE: a backup job in gzip copies with a log beside the jobs.
job() {
    cat >"$work/jobs/$1.buj" <<JOB
[Global]
Destination=$work/backup
DriveId=
Compress=1
CompressAsZip=0
NoCompTypes=
LogFile=1
LogName=$work/$1.log
DirCount=2
[Dir000]
Enabled=1
Source=$2
BackupMode=1
[Dir001]
Enabled=1
Source=$work/Mail
BackupMode=1
JOB
}
job large "$work/Documents"
job small "$work/missing"

# A display number of its own: two xvfb-run -a started at once may pick the same one.
for lang in en de; do
    xvfb-run -n $((100 + RANDOM % 800)) -s "-screen 0 800x600x24" "$0" --inside "$work" "$lang"
done
ls "$out"/status-*.png
