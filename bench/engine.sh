#!/usr/bin/env bash
# The engine's backups of a tree of about 200 MiB in 3,000 files (text and noise) against
# `zip -r -6` of the same tree: per-file zip copies (what the mail program's jobs ask for)
# and one archive for the whole backup. Elapsed time, the sources in the page cache, and
# CPU time (user + system): on a busy machine the elapsed time shows less of the second
# core the engine compresses on.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
bin="${BENCH_BUILD:-$here/../build-release}/bin"
work="${BENCH_WORK:-$(mktemp -d)}/engine"
rm -rf "$work"
mkdir -p "$work"
"$bin/zipbench" gen "$work/src" 200 3000
cat $(find "$work/src" -type f) >/dev/null

# write_job FILE ZIPARCHIVE: a job that backs up the tree into $work/out, compressed as zip.
write_job() {
  printf '%s\n' "[Global]" "Destination=$work/out" "DriveId=Drv?" "Compress=1" \
    "CompressAsZip=1" "ZipArchive=$2" "ZipName=backup.zip" "DestMode=0" "LogFile=0" "DirCount=1" \
    "[Dir000]" "Enabled=1" "Source=$work/src" "BackupMode=1" >"$1"
}

run() { # name, zip-archive key
  write_job "$work/job.buj" "$2"
  rm -rf "$work/out" && sync
  measure env HOME="$work/home" "$bin/tresorix" "$work/job.buj"
  local a=$SECONDS_TAKEN a_cpu=$CPU_SECONDS a_mem=$PEAK_KIB
  local a_size
  a_size=$(du -sb "$work/out" | cut -f1)
  rm -f "$work/peer.zip" && sync
  measure sh -c "cd '$work' && zip -q -r -6 peer.zip src"
  local b=$SECONDS_TAKEN b_cpu=$CPU_SECONDS
  local b_size
  b_size=$(stat -c %s "$work/peer.zip")
  echo "$1 ${a}s ${b}s $(ratio "$a" "$b") $(mib "$a_mem")MiB"
  echo "$1_cpu ${a_cpu}s ${b_cpu}s $(ratio "$a_cpu" "$b_cpu")"
  echo "$1_size $(mib $((a_size / 1024)))MiB $(mib $((b_size / 1024)))MiB $(ratio "$a_size" "$b_size")"
}

run engine_zip_copies_200MiB_vs_zip6 0
run engine_one_archive_200MiB_vs_zip6 1
rm -rf "$work"
