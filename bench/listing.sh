#!/usr/bin/env bash
# Listing 100,000 stored files as the restore window does, beside the peer tool that lists
# the same: a backup folder against `find`, an archive against `unzip -Z1`. The first
# rows are shown at "first" seconds; the ratio compares the whole listing with the peer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/lib.sh" # measure, ratio
bin="${BENCH_BUILD:-$top/build-release}/bin/tx_bench_listing"
work=$(mktemp -d "${BENCH_WORK:-/tmp}/listing.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/folder"
(cd "$work/folder" && seq -f 'file%06g.txt.gz' 1 100000 | xargs touch)
(cd "$work/folder" && zip -q -0 "$work/archive.zip" -@ < <(seq -f 'file%06g.txt.gz' 1 100000))

# best of three: SECONDS_TAKEN of the fastest run of CMD
best() {
  local b=999999 i
  for i in 1 2 3; do
    measure "$@"
    b=$(awk -v a="$SECONDS_TAKEN" -v b="$b" 'BEGIN { print (a < b) ? a : b }')
  done
  SECONDS_TAKEN=$b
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
  ours=$SECONDS_TAKEN
  read -r rows first _ < <("$bin" "$kind" "$target")
  echo "listing_${kind}_100000_first_${first}s $ours $peer $(ratio "$ours" "$peer") $(awk -v k="$PEAK_KIB" 'BEGIN { printf "%.1fMiB", k / 1024 }')"
  [ "$rows" -eq 100000 ] || echo "listing_${kind}: $rows rows instead of 100000" >&2
done
