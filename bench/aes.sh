#!/usr/bin/env bash
# Decrypting a 256 MiB encrypted copy (AES-256) against openssl computing only the
# HMAC-SHA1 of the same bytes, the part of the work that cannot be avoided.
# aes_decrypt_256MiB writes the plaintext to a file as a restore does and is compared by
# elapsed time, what the user waits on (our decryption authenticates on a second core);
# aes_decrypt_256MiB_cpu is the same runs' CPU time (user + system), the cost on a busy
# machine; aes_decrypt_256MiB_discard sends the plaintext to /dev/null (elapsed time).
# Medians of five runs, ours and the peer in turn, with the file in the page cache.
# pbkdf2_aes256_3000_keys: the keys of 3,000 AES-256 zip entries (PBKDF2-HMAC-SHA1, 1000
# iterations, a salt each) derived in batches as the archive writer and the zip reader
# do, against OpenSSL's PBKDF2 called once a key (through Python's hashlib); three runs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/lib.sh"
bin="${BENCH_BUILD:-$top/build-release}/bin/tx_bench_aes"
kdf="${BENCH_BUILD:-$top/build-release}/bin/tx_bench_pbkdf2"
work=$(mktemp -d "${BENCH_WORK:-/tmp}/aes.XXXXXX")
trap 'rm -rf "$work"' EXIT
runs=5

head -c 256M /dev/urandom >"$work/plain"
"$bin" encrypt bench-password "$work/plain" "$work/data.enc"
"$bin" decrypt bench-password "$work/data.enc" "$work/out"
cmp -s "$work/plain" "$work/out" || { echo "aes: decrypted data differs" >&2; exit 1; }

# median FILE -> the middle of the numbers in FILE, one a line
median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One run each of ours (to a file and discarded) and the peer, appending the figures.
# Each run writes a new file, as a restore does: overwriting the last run's output would
# time the wait for its pages still being written to disk.
round() {
  rm -f "$work/out"
  measure "$bin" decrypt bench-password "$work/data.enc" "$work/out.$1"
  mv "$work/out.$1" "$work/out"
  echo "$SECONDS_TAKEN" >>"$work/ours.wall"
  echo "$CPU_SECONDS" >>"$work/ours.cpu"
  echo "$PEAK_KIB" >>"$work/ours.peak"
  measure "$bin" decrypt bench-password "$work/data.enc" /dev/null
  echo "$SECONDS_TAKEN" >>"$work/discard.wall"
  measure openssl dgst -sha1 -hmac bench-password "$work/data.enc"
  echo "$SECONDS_TAKEN" >>"$work/peer.wall"
  echo "$CPU_SECONDS" >>"$work/peer.cpu"
}
for i in $(seq "$runs"); do round "$i"; done

ours=$(median "$work/ours.wall")
peer=$(median "$work/peer.wall")
ours_cpu=$(median "$work/ours.cpu")
peer_cpu=$(median "$work/peer.cpu")
discard=$(median "$work/discard.wall")
peak=$(mib "$(sort -g "$work/ours.peak" | tail -1)")
echo "aes_decrypt_256MiB $ours $peer $(ratio "$ours" "$peer") $peak"
echo "aes_decrypt_256MiB_cpu $ours_cpu $peer_cpu $(ratio "$ours_cpu" "$peer_cpu")"
echo "aes_decrypt_256MiB_discard $discard $peer $(ratio "$discard" "$peer")"

for i in 1 2 3; do
  measure "$kdf" 3000 4 chosen
  echo "$SECONDS_TAKEN" >>"$work/kdf.ours"
  measure python3 -c "import hashlib
for i in range(3000): hashlib.pbkdf2_hmac('sha1', b'bench-password', b'salt-of-entry-%d' % i, 1000, 66)"
  echo "$SECONDS_TAKEN" >>"$work/kdf.peer"
done
kdf_ours=$(median "$work/kdf.ours")
kdf_peer=$(median "$work/kdf.peer")
echo "pbkdf2_aes256_3000_keys $kdf_ours $kdf_peer $(ratio "$kdf_ours" "$kdf_peer")"
