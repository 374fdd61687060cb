#!/usr/bin/env bash
# Screenshots of TxRestore under a virtual 1024x768 display: directory mode (selected files,
# whole directory, schedule) and zip mode with the archive view, in English and German,
# into <build>/screenshots (build/ or $BUILD_DIR). Needs xvfb-run, xdotool and ImageMagick.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
out=$build/screenshots
restore=$build/bin/txrestore
engine=$build/bin/tresorix
for p in "$restore" "$engine"; do
    [ -x "$p" ] || { echo "missing $p: build the targets txrestore and tresorix first" >&2; exit 1; }
done
mkdir -p "$out"

# Waits for a window whose name matches; moves it to the corner; prints its id.
window_named() {
    local wid=""
    for _ in $(seq 50); do
        wid=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1) && [ -n "$wid" ] && break
        sleep 0.2
    done
    [ -n "$wid" ] || { echo "no window \"$1\"" >&2; return 1; }
    echo "$wid"
}

# shot NAME: the whole screen after the window settled.
shot() {
    sleep 1
    import -window root "$out/txrestore-$lang-$1.png"
}

# start ARGS...: TxRestore with a fresh window in the corner; sets WID.
start() {
    "$restore" "$@" &
    PID=$!
    WID=$(window_named "Restore files|Dateien wiederherstellen")
    xdotool windowmove "$WID" 0 0 windowsize "$WID" 1000 740
}

# dialog X Y NAME: clicks the button at X,Y of the window, shoots the dialog it opens
# and closes that dialog again.
dialog() {
    xdotool mousemove "$1" "$2" click 1
    shot "$3"
    xdotool key Escape
    sleep 0.5
}

stop() {
    kill "$PID"
    wait "$PID" || true
}

if [ "${1:-}" = "--inside" ]; then
    work=$2 lang=$3
    for _ in $(seq 25); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.2; done
    export HOME=$work/home-$lang LANGUAGE=$lang LC_ALL=$lang.UTF-8
    mkdir -p "$HOME"
    stored=$(dirname "$(find "$work/backup" -name 'Quarterly report.odt.gz' | head -1)")

    start "$stored/Quarterly report.odt.gz" "$stored/Minutes of the board meeting.txt.gz"
    shot directory-selected
    stop

    start /dir "/path:$stored"
    shot directory-whole
    dialog 937 143 filter
    dialog 365 347 preview
    dialog 296 624 time-compare
    stop

    # A damaged gzip copy: the run ends with the detail dialog of its errors.
    start /dir "/path:$work/damaged"
    xdotool mousemove 50 717 click 1
    sleep 2
    xdotool key Return # the destination is not empty: start anyway
    sleep 1
    shot detail
    stop

    start /sched "/path:$work"
    shot directory-schedule
    stop

    start "$work/archive/backup.zip"
    shot zip
    stop
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src="$work/Documents"
mkdir -p "$src/Projects/Website relaunch" "$src/Photos 2024" "$work/jobs"
for f in "Quarterly report.odt" "Minutes of the board meeting.txt" "Budget.ods"; do
    head -c $((RANDOM * 4)) /dev/urandom | base64 >"$src/$f"
done
for i in $(seq 12); do head -c $((i * 3000)) /dev/urandom >"$src/Photos 2024/IMG_$((4000 + i)).jpg"; done
echo "<html></html>" >"$src/Projects/Website relaunch/index.html"
# job NAME ZIP: a backup job of the documents, as gzip copies or as one zip archive.
job() {
    cat >"$work/jobs/$1.buj" <<JOB
[Global]
Destination=$work/$1
DriveId=
Compress=1
CompressAsZip=$2
ZipArchive=$2
NoCompTypes=#
LogFile=0
DirCount=1
[Dir000]
Enabled=1
Source=$src
BackupMode=1
JOB
    HOME=$work "$engine" "$work/jobs/$1.buj" >/dev/null 2>&1 || true
}
mkdir -p "$work/damaged"
head -c 20000 /dev/urandom | gzip | head -c 5000 >"$work/damaged/Damaged notes.txt.gz"
echo "Intact" >"$work/damaged/Intact.txt"
job backup 0
job archive 1
for lang in en de; do
    LANGUAGE=$lang xvfb-run -a -n $((200 + RANDOM % 300)) -s "-screen 0 1024x768x24" bash ${TX_TRACE:+-x} "$0" --inside "$work" "$lang"
done
ls "$out"/txrestore-*.png
