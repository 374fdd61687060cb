# Shared by the benchmarks: timing and peak memory of one command.
# measure CMD...  -> sets SECONDS_TAKEN, PEAK_KIB and CPU_SECONDS (user + system)
measure() {
  local out user sys
  out=$(mktemp)
  /usr/bin/time -f '%e %M %U %S' -o "$out" "$@" >/dev/null
  read -r SECONDS_TAKEN PEAK_KIB user sys <"$out"
  CPU_SECONDS=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
  rm -f "$out"
}
# ratio A B -> A/B with two decimals
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
# mib KIB -> MiB with one decimal
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
