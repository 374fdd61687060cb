# Shared by the benchmarks: timing and peak memory of one command.
# measure CMD...  -> sets SECONDS_TAKEN and PEAK_KIB
measure() {
  local out
  out=$(mktemp)
  /usr/bin/time -f '%e %M' -o "$out" "$@" >/dev/null
  read -r SECONDS_TAKEN PEAK_KIB <"$out"
  rm -f "$out"
}
# ratio A B -> A/B with two decimals
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
