#!/usr/bin/env bash
# Decrypting a 256 MiB encrypted copy (AES-256) against openssl computing only the
# HMAC-SHA1 of the same bytes, the part of the work that cannot be avoided.
# aes_decrypt_256MiB writes the plaintext to a file as a restore does;
# aes_decrypt_256MiB_discard sends it to /dev/null to show the cipher's own cost.
# Both sides run on one thread, so they are compared by CPU time (user + system), which
# other load on the machine disturbs far less than elapsed time; best of five runs, with
# the file in the page cache.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/lib.sh"
bin="${BENCH_BUILD:-$top/build-release}/bin/tx_bench_aes"
work=$(mktemp -d "${BENCH_WORK:-/tmp}/aes.XXXXXX")
trap 'rm -rf "$work"' EXIT

head -c 256M /dev/urandom >"$work/plain"
"$bin" encrypt bench-password "$work/plain" "$work/data.enc"

# best_cpu VAR CMD...: the smallest user + system time of five runs into VAR.
best_cpu() {
  local var=$1 best="" t
  shift
  for _ in 1 2 3 4 5; do
    /usr/bin/time -f '%U %S' -o "$work/time" "$@" >/dev/null
    t=$(awk '{ printf "%.2f", $1 + $2 }' "$work/time")
    best=$(awk -v a="$t" -v b="$best" 'BEGIN { print (b == "" || a < b) ? a : b }')
  done
  printf -v "$var" '%s' "$best"
}

best_cpu ours "$bin" decrypt bench-password "$work/data.enc" "$work/out"
cmp -s "$work/plain" "$work/out" || { echo "aes: decrypted data differs" >&2; exit 1; }
best_cpu discard "$bin" decrypt bench-password "$work/data.enc" /dev/null
best_cpu peer openssl dgst -sha1 -hmac bench-password "$work/data.enc"
echo "aes_decrypt_256MiB $ours $peer $(ratio "$ours" "$peer")"
echo "aes_decrypt_256MiB_discard $discard $peer $(ratio "$discard" "$peer")"
