#!/usr/bin/env bash
# Extraction of a zip archive of about 200 MiB in 3,000 files by our reader and by unzip,
# and of the same tree as an AES-256 archive by our reader and by 7z; then the plain
# archive restored by an engine restore job, against unzip.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
bin="${BENCH_BUILD:-$here/../build-release}/bin"
work="${BENCH_WORK:-$(mktemp -d)}/zip"
rm -rf "$work"
mkdir -p "$work"
"$bin/zipbench" gen "$work/src" 200 3000
(cd "$work" && zip -q -r plain.zip src && 7z a -tzip -mem=AES256 -pbench aes.zip src >/dev/null)

run() { # name, ours..., --, peer...
  local name=$1; shift
  local ours=() peer=()
  while [ "$1" != "--" ]; do ours+=("$1"); shift; done
  shift
  peer=("$@")
  rm -rf "$work/out" && sync
  measure "${ours[@]}"
  local a=$SECONDS_TAKEN a_mem=$PEAK_KIB
  rm -rf "$work/out" && sync
  measure "${peer[@]}"
  local b=$SECONDS_TAKEN
  rm -rf "$work/out"
  echo "$name ${a}s ${b}s $(ratio "$a" "$b") $(mib "$a_mem")MiB"
}

run zip_extract_200MiB_3000_files "$bin/zipbench" x "$work/plain.zip" "$work/out" -- \
  unzip -q "$work/plain.zip" -d "$work/out"
run zip_extract_aes256_200MiB "$bin/zipbench" x "$work/aes.zip" "$work/out" bench -- \
  7z x -y -pbench -o"$work/out" "$work/aes.zip"
printf '%s\n' "[Restore]" "Source=$work/plain.zip" "DestDir=$work/out" "UnCompress=0" \
  "ZipArchive=1" "LogFile=0" >"$work/job.rsj"
run zip_restore_job_200MiB_3000_files env HOME="$work/home" "$bin/tresorix" "$work/job.rsj" -- \
  unzip -q "$work/plain.zip" -d "$work/out"
rm -rf "$work"
