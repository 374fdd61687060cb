#!/usr/bin/env bash
# gzip copies of one 256 MiB file of mixed text: writing against gzip -6, expanding
# against gzip -d, and the peak memory of each. The CPU time (user + system) of the
# writing as well: on a busy machine the elapsed time shows less of the second core.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
bin="${BENCH_BUILD:-$here/../build-release}/bin"
work="${BENCH_WORK:-$(mktemp -d)}/gzip"
rm -rf "$work"
mkdir -p "$work/ours" "$work/peer"
"$bin/gzipbench" gen "$work/data.txt" 256
cp "$work/data.txt" "$work/peer/data.txt"
cat "$work/data.txt" >/dev/null # both start from the page cache

measure "$bin/gzipbench" zip "$work/data.txt" "$work/ours/data.txt.gz"
ours_w=$SECONDS_TAKEN ours_wm=$PEAK_KIB ours_wc=$CPU_SECONDS
measure gzip -6 -k -f "$work/peer/data.txt"
peer_w=$SECONDS_TAKEN peer_wm=$PEAK_KIB peer_wc=$CPU_SECONDS

measure "$bin/gzipbench" unzip "$work/ours/data.txt.gz" "$work/ours/data.out"
ours_x=$SECONDS_TAKEN ours_xm=$PEAK_KIB
rm -f "$work/peer/data.txt"
measure gzip -d -k -f "$work/peer/data.txt.gz"
peer_x=$SECONDS_TAKEN peer_xm=$PEAK_KIB
cmp -s "$work/ours/data.out" "$work/data.txt" || { echo "gzip bench: expanded data differs" >&2; exit 1; }

ours_size=$(stat -c %s "$work/ours/data.txt.gz")
peer_size=$(stat -c %s "$work/peer/data.txt.gz")
echo "gzip_write_256MiB_vs_gzip-6 ${ours_w}s ${peer_w}s $(ratio "$ours_w" "$peer_w") $(mib "$ours_wm")MiB"
echo "gzip_write_256MiB_cpu ${ours_wc}s ${peer_wc}s $(ratio "$ours_wc" "$peer_wc")"
echo "gzip_expand_256MiB_vs_gzip-d ${ours_x}s ${peer_x}s $(ratio "$ours_x" "$peer_x") $(mib "$ours_xm")MiB"
echo "gzip_write_size $(mib $((ours_size / 1024)))MiB $(mib $((peer_size / 1024)))MiB $(ratio "$ours_size" "$peer_size")"
echo "gzip_write_peak_memory $(mib "$ours_wm")MiB $(mib "$peer_wm")MiB $(ratio "$ours_wm" "$peer_wm")"
echo "gzip_expand_peak_memory $(mib "$ours_xm")MiB $(mib "$peer_xm")MiB $(ratio "$ours_xm" "$peer_xm")"
rm -rf "$work"
