#!/usr/bin/env bash
# The engine's backups of a tree of about 200 MiB in 3,000 files into one AES-256 archive
# against `restic backup` of the same tree into a new repository (encrypted and compressed
# as well): the first run, a second run of the unchanged tree, and what each keeps on disk.
# Elapsed time, the sources in the page cache, and CPU time (user + system): on a busy
# machine the elapsed time shows less of the second core either side works on. The
# repository lies in the bench's folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
bin="${BENCH_BUILD:-$here/../build-release}/bin"
work="${BENCH_WORK:-$(mktemp -d)}/restic"
rm -rf "$work"
mkdir -p "$work"
command -v restic >/dev/null || { echo "restic bench: restic is not installed" >&2; exit 1; }
"$bin/zipbench" gen "$work/src" 200 3000
cat $(find "$work/src" -type f) >/dev/null
export RESTIC_PASSWORD=bench-password RESTIC_REPOSITORY="$work/repo"
restic init -q >/dev/null

printf '%s\n' "[Global]" "Destination=$work/out" "DriveId=Drv?" "Compress=1" \
  "CompressAsZip=1" "ZipArchive=1" "ZipName=backup.zip" "DestMode=0" "LogFile=0" \
  "Encrypt=3" "FixPassword=1" "Password=$("$bin/zipbench" password "$RESTIC_PASSWORD")" "DirCount=1" \
  "[Dir000]" "Enabled=1" "Source=$work/src" "BackupMode=1" >"$work/job.buj"

# run NAME: one backup by each side, in that order, timed with the peak memory.
run() {
  measure env HOME="$work/home" "$bin/tresorix" "$work/job.buj"
  local a=$SECONDS_TAKEN a_cpu=$CPU_SECONDS a_mem=$PEAK_KIB
  measure restic backup -q "$work/src"
  local b=$SECONDS_TAKEN b_cpu=$CPU_SECONDS
  echo "$1 ${a}s ${b}s $(ratio "$a" "$b") $(mib "$a_mem")MiB"
  echo "$1_cpu ${a_cpu}s ${b_cpu}s $(ratio "$a_cpu" "$b_cpu")"
}

run restic_first_backup_aes256_200MiB
ours=$(du -sb "$work/out" | cut -f1)
peer=$(du -sb "$work/repo" | cut -f1)
echo "restic_first_backup_size $(mib $((ours / 1024)))MiB $(mib $((peer / 1024)))MiB $(ratio "$ours" "$peer")"
touch "$work/job.buj"
run restic_second_backup_unchanged
rm -rf "$work"
