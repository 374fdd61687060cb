#!/usr/bin/env bash
# Screenshots of TxRestore under a virtual 1024x768 display, in English and German, into
# <build>/screenshots (build/ or $BUILD_DIR): directory mode (selected files, whole
# directory, schedule) on a backup of the engine, zip mode on a split AES archive with
# partly marked folders, the filter, preview, time-compare, password and detail dialogs,
# the status area of a paused restore and the log viewer with the restore log.
# Needs xvfb-run, ImageMagick and gzip; build the targets txrestore, tresorix,
# show_txrestore and tx_catalogs first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
out=$build/screenshots
show=$build/tests/show_txrestore
engine=$build/bin/tresorix
for p in "$show" "$engine"; do
    [ -x "$p" ] || { echo "missing $p: build the targets show_txrestore and tresorix first" >&2; exit 1; }
done
mkdir -p "$out"

# scene NAME SCENE TxRestore's arguments...: one picture, restoring into a fresh folder.
scene() {
    local name=$1 what=$2 target="$work/restored-$lang-$1"
    shift 2
    mkdir -p "$target"
    "$show" "$out/txrestore-$lang-$name.png" "$what" "$target" "$@"
}

if [ "${1:-}" = "--inside" ]; then
    work=$2 lang=$3
    export HOME=$work/home-$lang LANGUAGE=$lang LC_ALL=$lang.UTF-8
    mkdir -p "$HOME"
    stored=$(dirname "$(find "$work/backup" -name 'Quarterly report.odt.gz' | head -1)")
    archive=$(find "$work/archive" -name backup.zip | head -1)

    scene directory-selected window "$stored/Quarterly report.odt.gz" \
        "$stored/Minutes of the board meeting.txt.gz"
    scene directory-whole window /dir "/path:$stored"
    scene filter filter /dir "/path:$stored"
    scene preview preview /dir "/path:$stored"
    scene time-compare time-compare /dir "/path:$stored"
    scene directory-schedule window /sched "/path:$work/backup"
    scene zip window "$archive"
    scene zip-partly zip-partly "$archive"
    scene password password "$archive"
    scene paused paused "$work/large/Scans of the signed contracts.pdf.gz"
    scene detail detail /dir "/path:$work/damaged"
    scene log log /dir "/path:$stored"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src="$work/Documents"
mkdir -p "$src/Projects/Website relaunch" "$src/Photos 2024" "$work/jobs" "$work/damaged" \
    "$work/large"
for f in "Quarterly report.odt" "Minutes of the board meeting.txt" "Budget.ods"; do
    head -c $((RANDOM * 4)) /dev/urandom | base64 >"$src/$f"
done
for i in $(seq 12); do head -c $((i * 12000)) /dev/urandom >"$src/Photos 2024/IMG_$((4000 + i)).jpg"; done
echo "<html></html>" >"$src/Projects/Website relaunch/index.html"
# job NAME ZIP [OPTIONS...]: a backup job of the documents, as gzip copies or as one zip
# archive, with further lines for its [Global] section.
job() {
    local name=$1 zip=$2
    shift 2
    {
        printf '%s\n' "[Global]" "Destination=$work/$name" "DriveId=" "Compress=1" \
            "CompressAsZip=$zip" "ZipArchive=$zip" "NoCompTypes=#" "LogFile=0" "$@"
        printf '%s\n' "DirCount=1" "[Dir000]" "Enabled=1" "Source=$src" "BackupMode=1"
    } >"$work/jobs/$name.buj"
    HOME=$work "$engine" "$work/jobs/$name.buj" >/dev/null 2>&1 || true
}
job backup 0
# A gzip copy of the engine cut short, beside an intact file.
budget=$(find "$work/backup" -name 'Budget.ods.gz' | head -1)
head -c $(($(stat -c %s "$budget") / 2)) "$budget" >"$work/damaged/Budget.ods.gz"
echo "Intact" >"$work/damaged/Intact.txt"
# A split archive: photos that do not compress, in parts of 64 KiB, encrypted (AES).
job archive 1 "ZipName=backup.zip" "ZipSplitSize=65536" "Encrypt=3" "FixPassword=1" \
    "Password=$("$show" password-text Secret)"
# Bytes that do not compress: the restore of this copy takes a while.
head -c $((200 << 20)) /dev/urandom | gzip -1 >"$work/large/Scans of the signed contracts.pdf.gz"
for lang in en de; do
    xvfb-run -a -n $((200 + RANDOM % 300)) -s "-screen 0 1024x768x24" \
        bash ${TX_TRACE:+-x} "$0" --inside "$work" "$lang"
done
ls "$out"/txrestore-*.png
