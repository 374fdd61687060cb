#!/usr/bin/env bash
# Listing 100,000 stored files as the restore window does, beside the peer tool that lists
# the same: a backup folder against `find`, an archive against `unzip -Z1`, and a tree of
# 100 folders with an archive of 1,000 files each against `unzip -Z1` of every archive.
# Two lines per kind: when the first rows were shown, and the whole listing (every row of
# the shown list produced once), each against the peer's whole listing; the peak is our
# peak memory. The folder shows its names before its sizes and dates, so it has a line for
# the names shown as well, and its whole listing is set against a second peer that stats
# every file as the list does: `find -printf '%P %s %T@\n'`; the archive's whole listing is
# also set against `unzip -Z`, which lists sizes and dates beside the names as ours does.
# First rows and names shown are our tool's own clock from its start (after Qt's
# start-up); whole listings are wall times of the processes.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/lib.sh" # measure, ratio, mib
bin="${BENCH_BUILD:-$top/build-release}/bin/tx_bench_listing"
work=$(mktemp -d "${BENCH_WORK:-/tmp}/listing.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/folder"
(cd "$work/folder" && seq -f 'file%06g.txt.gz' 1 100000 | xargs touch)
(cd "$work/folder" && zip -q -0 "$work/archive.zip" -@ < <(seq -f 'file%06g.txt.gz' 1 100000))
# the per-folder archives hold files with data: empty ones are left out of that list
for d in $(seq -w 1 100); do
  mkdir -p "$work/tree/f$d"
  (cd "$work/tree/f$d" && seq -f 'file%04g.txt' 1 1000 | xargs -n 1000 sh -c 'for f; do echo x >"$f"; done' sh &&
    zip -q -0 -m backup.zip -@ < <(seq -f 'file%04g.txt' 1 1000))
done

# best of three: the fastest run of CMD in SECONDS_TAKEN (its PEAK_KIB beside it); for our
# tool also the first-rows and names-shown times it printed (FIRST, NAMES) and its row
# count (ROWS)
best() {
  local b=999999 first=999999 names=999999 peak=0 i out f n
  out=$(mktemp)
  for i in 1 2 3; do
    measure sh -c 'exec "$@" >"$0"' "$out" "$@"
    if awk -v a="$SECONDS_TAKEN" -v b="$b" 'BEGIN { exit !(a < b) }'; then
      b=$SECONDS_TAKEN
      peak=$PEAK_KIB
    fi
    f='' n=''
    read -r ROWS f _ n <"$out" || true
    first=$(awk -v a="${f:-999999}" -v b="$first" 'BEGIN { print (a < b) ? a : b }')
    names=$(awk -v a="${n:-999999}" -v b="$names" 'BEGIN { print (a < b) ? a : b }')
  done
  rm -f "$out"
  SECONDS_TAKEN=$b PEAK_KIB=$peak FIRST=$first NAMES=$names
}

for kind in dir zip tree; do
  rows=100000
  case $kind in
    dir)
      target="$work/folder"
      best find "$target" -type f ;;
    zip)
      target="$work/archive.zip"
      best unzip -Z1 "$target" ;;
    tree)
      target="$work/tree/backup.zip"
      rows=1000 # the list shows the files of one folder
      best sh -c 'for z in "$0"/*/backup.zip; do unzip -Z1 "$z"; done' "$work/tree" ;;
  esac
  peer=$SECONDS_TAKEN
  [ "$kind" = dir ] && best find "$target" -type f -printf '%P %s %T@\n'
  [ "$kind" = zip ] && best unzip -Z "$target"
  statpeer=$SECONDS_TAKEN
  best "$bin" "$kind" "$target"
  [ "$ROWS" -eq "$rows" ] || echo "listing_${kind}: $ROWS rows instead of $rows" >&2
  peak="$(mib "$PEAK_KIB")MiB"
  echo "listing_${kind}_100000_first_rows ${FIRST}s ${peer}s $(ratio "$FIRST" "$peer") $peak"
  if [ "$kind" = dir ]; then
    echo "listing_dir_100000_names_shown ${NAMES}s ${peer}s $(ratio "$NAMES" "$peer") $peak"
    echo "listing_dir_100000_whole_with_sizes_dates ${SECONDS_TAKEN}s ${peer}s $(ratio "$SECONDS_TAKEN" "$peer") $peak"
    echo "listing_dir_100000_whole_with_sizes_dates_vs_find_printf ${SECONDS_TAKEN}s ${statpeer}s $(ratio "$SECONDS_TAKEN" "$statpeer") $peak"
  else
    echo "listing_${kind}_100000_whole ${SECONDS_TAKEN}s ${peer}s $(ratio "$SECONDS_TAKEN" "$peer") $peak"
  fi
  [ "$kind" = zip ] &&
    echo "listing_zip_100000_whole_vs_zipinfo ${SECONDS_TAKEN}s ${statpeer}s $(ratio "$SECONDS_TAKEN" "$statpeer") $peak"
  true
done
