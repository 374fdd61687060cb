#!/usr/bin/env bash
# Screenshots of the engine's job editor under a virtual 800x600 display: one PNG per tab
# and language (English, German) in <build>/screenshots (build/ or $BUILD_DIR). Needs xvfb-run, xdotool and ImageMagick.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
out=$build/screenshots
editor=$build/bin/tresorix-edit
[ -x "$editor" ] || { echo "missing $editor: build the target tresorix-edit first" >&2; exit 1; }
mkdir -p "$out"

# Inside the virtual display: opens the editor and takes one picture per tab.
if [ "${1:-}" = "--inside" ]; then
    for _ in $(seq 25); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.2; done
    HOME=$2 LANGUAGE=$3 LC_ALL=$3.UTF-8 "$editor" "$2/jobs/documents.buj" &
    pid=$! wid=""
    for _ in $(seq 50); do
        wid=$(xdotool search --class tresorix-edit 2>/dev/null | head -1) && [ -n "$wid" ] && break
        sleep 0.2
    done
    [ -n "$wid" ] || { echo "the editor did not open" >&2; kill "$pid"; exit 1; }
    xdotool windowmove "$wid" 0 0 windowsize "$wid" 800 600 windowfocus "$wid"
    sleep 1
    for tab in sources destination storage encryption options; do
        import -window root "$out/editor-$3-$tab.png"
        xdotool key --clearmodifiers ctrl+Tab
        sleep 0.5
    done
    kill "$pid"
    wait "$pid" || true
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/jobs" "$work/data/Mail/Inbox" "$work/data/Documents"

# A job with two sources and most options set, so that every tab shows content.
cat >"$work/jobs/documents.buj" <<JOB
[Global]
Destination=/media/backup/%date%
Note=Documents and mail
DriveId=Drv?
SendMail=2
Compress=1
CompressAsZip=1
NoCompTypes=7z,gz,jpg,png,zip
Encrypt=3
LogFile=2
LogName=%date%-documents.log
Timespan=2
IgnoreDst=1
DestMode=0
SyncMode=1
UseRecycler=1
EmptyDirs=1
ZipArchive=1
ZipName=documents.zip
ZipSplitSize=4294967296
DirCount=2
[Mail]
AttachLog=2
AsZip=1
[DirFilter]
Mask000=*cache*
Mask001=.Trash*
Count=2
[Dir000]
Enabled=1
Source=$work/data/Documents
FilterMode=2
Filter=*.tmp|~*
BackupMode=1
Exclude=bak,lock
DirFilter=build|node_modules
SubCount=1
SubDir000=Archive/2019
[Dir001]
Enabled=0
Source=$work/data/Mail
BackupMode=1
JOB

# A display number of its own: two xvfb-run -a started at once may pick the same one.
for lang in en de; do
    xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 800x600x24" "$0" --inside "$work" "$lang"
done
ls "$out"/editor-*.png
