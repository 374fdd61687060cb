#!/usr/bin/env bash
# Restoring a schedule (a full run and an incremental run with newer versions of a tenth
# of the files) against `cp -r` of the full run: the same number of files and nearly the
# same bytes. restore_schedule_tree: 3,000 files of 1-128 KiB in 100 folders plus eight
# files of 32 MiB; restore_schedule_small_files: 5,000 files of 1-4 KiB, where the cost
# per file shows. Elapsed time and CPU time (user + system, which the load of other
# programs disturbs less), each the best of three runs, the sources in the page cache; and
# for the small files the system calls per file, which no load disturbs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/lib.sh" # ratio
bin="${BENCH_BUILD:-$top/build-release}/bin/tx_bench_restore"
work=$(mktemp -d "${BENCH_WORK:-/tmp}/restore.XXXXXX")
trap 'rm -rf "$work"' EXIT

# make_tree DIR FOLDERS FILES_PER_FOLDER MAX_KIB BIG_FILES
make_tree() {
  local dir=$1 folders=$2 files=$3 maxkib=$4 big=$5 d f
  for ((d = 0; d < folders; d++)); do
    mkdir -p "$dir/full/f$d"
    for ((f = 0; f < files; f++)); do
      head -c $(((RANDOM * 32768 + RANDOM) % (maxkib * 1024) + 1024)) /dev/urandom \
        >"$dir/full/f$d/file$f.dat"
    done
  done
  for ((f = 0; f < big; f++)); do
    head -c 32M /dev/urandom >"$dir/full/big$f.bin"
  done
  # The incremental run: newer versions of every tenth file.
  touch -d '2 days ago' $(find "$dir/full" -type f)
  (cd "$dir/full" && find . -type f -name 'file*0.dat' | while read -r p; do
    mkdir -p "../incr/$(dirname "$p")"
    head -c 2048 /dev/urandom >"../incr/$p"
  done)
}

# children_cpu FILE: the user + system seconds of the shell's finished children in FILE,
# written by the shell's own `times` to the microsecond (called in the shell itself: in a
# pipe or $(...) it would run in a subshell without those children).
children_cpu() {
  awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] } }
       END { printf "%.4f", t }' "$1"
}

# best VAR_WALL VAR_CPU SETUP CMD...: the smallest elapsed time and the smallest CPU time
# (user + system) of three runs of CMD, each after SETUP (not timed). A run of small files
# takes well under a tenth of a second, so both are taken to the microsecond.
best() {
  local wall=$1 cpu=$2 setup=$3 bw="" bc="" w c t0 c0
  shift 3
  for _ in 1 2 3; do
    eval "$setup"
    sync
    times >"$work/times"
    c0=$(children_cpu "$work/times")
    t0=$EPOCHREALTIME
    "$@" >/dev/null
    w=$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f", b - a }')
    times >"$work/times"
    c=$(awk -v a="$c0" -v b="$(children_cpu "$work/times")" 'BEGIN { printf "%.4f", b - a }')
    bw=$(awk -v a="$w" -v b="$bw" 'BEGIN { print (b == "" || a < b) ? a : b }')
    bc=$(awk -v a="$c" -v b="$bc" 'BEGIN { print (b == "" || a < b) ? a : b }')
  done
  printf -v "$wall" '%s' "$bw"
  printf -v "$cpu" '%s' "$bc"
}

run_case() {
  local name=$1 src=$2
  cat $(find "$src" -type f) >/dev/null # into the page cache
  best ours ours_cpu "rm -rf '$work/out'" "$bin" "$src" "$work/out"
  [ "$(find "$work/out" -type f | wc -l)" = "$(find "$src/full" -type f | wc -l)" ] ||
    { echo "restore: $name restored a different number of files" >&2; exit 1; }
  best peer peer_cpu "rm -rf '$work/cp'" cp -r "$src/full" "$work/cp"
  rm -rf "$work/out" "$work/cp"
  echo "$name $ours $peer $(ratio "$ours" "$peer")"
  echo "${name}_cpu $ours_cpu $peer_cpu $(ratio "$ours_cpu" "$peer_cpu")"
}

# calls_case NAME SRC: the system calls per restored file (strace -f -c), ours and cp's.
calls_case() {
  local name=$1 src=$2 files ours peer
  command -v strace >/dev/null || { echo "restore: strace missing, no $name row" >&2; return; }
  files=$(find "$src/full" -type f | wc -l)
  rm -rf "$work/out" "$work/cp"
  strace -f -c -o "$work/calls" "$bin" "$src" "$work/out" >/dev/null
  ours=$(awk -v n="$files" '$NF == "total" { printf "%.1f", $4 / n }' "$work/calls")
  strace -f -c -o "$work/calls" cp -r "$src/full" "$work/cp"
  peer=$(awk -v n="$files" '$NF == "total" { printf "%.1f", $4 / n }' "$work/calls")
  rm -rf "$work/out" "$work/cp"
  echo "$name $ours $peer $(ratio "$ours" "$peer")"
}

make_tree "$work/tree" 100 30 128 8
run_case restore_schedule_tree "$work/tree"
rm -rf "$work/tree"
make_tree "$work/small" 100 50 4 0
run_case restore_schedule_small_files "$work/small"
calls_case restore_schedule_small_files_calls "$work/small"
