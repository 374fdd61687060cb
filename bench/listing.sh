#!/usr/bin/env bash
# Listing 100,000 stored files as the restore window does, beside the peer tool that lists
# the same: a backup folder against `find`, an archive against `unzip -Z1`. Two lines per
# kind: when the first rows were shown, and the whole listing (every row produced once),
# each against the peer's whole listing; the peak is our peak memory.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/lib.sh" # measure, ratio, mib
bin="${BENCH_BUILD:-$top/build-release}/bin/tx_bench_listing"
work=$(mktemp -d "${BENCH_WORK:-/tmp}/listing.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/folder"
(cd "$work/folder" && seq -f 'file%06g.txt.gz' 1 100000 | xargs touch)
(cd "$work/folder" && zip -q -0 "$work/archive.zip" -@ < <(seq -f 'file%06g.txt.gz' 1 100000))

# best of three: the fastest run of CMD in SECONDS_TAKEN (its PEAK_KIB beside it); for our
# tool also the first-rows time it printed (FIRST) and its row count (ROWS)
best() {
  local b=999999 first=999999 peak=0 i out
  out=$(mktemp)
  for i in 1 2 3; do
    measure sh -c 'exec "$@" >"$0"' "$out" "$@"
    if awk -v a="$SECONDS_TAKEN" -v b="$b" 'BEGIN { exit !(a < b) }'; then
      b=$SECONDS_TAKEN
      peak=$PEAK_KIB
    fi
    read -r ROWS f _ <"$out" || true
    first=$(awk -v a="${f:-999999}" -v b="$first" 'BEGIN { print (a < b) ? a : b }')
  done
  rm -f "$out"
  SECONDS_TAKEN=$b PEAK_KIB=$peak FIRST=$first
}

for kind in dir zip; do
  if [ "$kind" = dir ]; then
    target="$work/folder"
    best find "$target" -type f
  else
    target="$work/archive.zip"
    best unzip -Z1 "$target"
  fi
  peer=$SECONDS_TAKEN
  best "$bin" "$kind" "$target"
  [ "$ROWS" -eq 100000 ] || echo "listing_${kind}: $ROWS rows instead of 100000" >&2
  echo "listing_${kind}_100000_first_rows ${FIRST}s ${peer}s $(ratio "$FIRST" "$peer") $(mib "$PEAK_KIB")MiB"
  echo "listing_${kind}_100000_whole ${SECONDS_TAKEN}s ${peer}s $(ratio "$SECONDS_TAKEN" "$peer") $(mib "$PEAK_KIB")MiB"
done
