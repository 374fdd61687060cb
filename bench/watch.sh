#!/usr/bin/env bash
# Folder watching beside `inotifywait -r`: setting up the watches on a tree of 1,000
# folders (best of five; the peer is timed until it reports its watches established),
# the CPU used while watching an unchanged tree, and the peak memory with 100,000 files.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/lib.sh" # measure, ratio, mib
bin="${BENCH_BUILD:-$top/build-release}/bin/tx_bench_watch"
work=$(mktemp -d "${BENCH_WORK:-/tmp}/watch.XXXXXX")
trap 'rm -rf "$work"' EXIT

# 1,000 folders in two levels; 100 files in each gives 100,000 files.
for a in $(seq 0 9); do
  for b in $(seq 0 99); do mkdir -p "$work/tree/a$a/b$b"; done
done

# Seconds until inotifywait reports its watches established.
peer_setup() {
  local t0 t1 line
  t0=$(date +%s%N)
  coproc IW { exec inotifywait -r -m -e close_write "$1" 2>&1; }
  while read -r line <&"${IW[0]}"; do
    [[ $line == *established* ]] && break
  done
  t1=$(date +%s%N)
  kill "$IW_PID"
  wait "$IW_PID" 2>/dev/null || true
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", (b - a) / 1e9 }'
}

min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b) ? a : b }'; }
ours=999 peer=999
for _ in 1 2 3 4 5; do
  ours=$(min "$ours" "$("$bin" setup "$work/tree")")
  peer=$(min "$peer" "$(peer_setup "$work/tree")")
done
echo "watch_setup_1000_folders $ours $peer $(ratio "$ours" "$peer")"

for d in "$work"/tree/a*/b*; do
  (cd "$d" && seq -f 'f%03g.txt' 1 100 | xargs touch)
done
measure "$bin" idle "$work/tree" 5
idle=$("$bin" idle "$work/tree" 5)
echo "watch_idle_5s_100000_files_cpu ${idle}s - - $(mib "$PEAK_KIB")MiB"
