#!/usr/bin/env bash
# Appending text files onto one target through lomf: a job row appends every file of a mask of 50,
# then of 400, texts of about 64 KiB onto one output (the special process S50, 8-bit text). Prints the
# median wall seconds of each, the same for `cat` of the same files into one, and lomf's run with
# a single input (its start and end, which no number of inputs changes), then two ratios: 400/50
# appends (8 when the time grows with the inputs, 64 when with their square; the goal is within
# 10) and 400 appends against `cat` of the same files, without lomf's start (the goal is within 3).
#
#   bench/append/run.sh
#
# BUILD_DIR (default: build/ of the repository) is configured if it has no cache yet and lomf is
# built there. RUNS (default 3) sets how many times each count runs.
set -euo pipefail
shopt -s inherit_errexit

BENCH_NAME="append bench"
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"
runs="${RUNS:-3}"
bench_require_count RUNS "$runs"
bench_require_tools cat awk
bench_build_driver lomf app/lomf
bench_make_workdir
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"

# One text of 64 KiB (less a line) in whole CR LF lines, copied as every input.
line="Line of the weekly report, with words enough to fill a good part of it, ended by CR LF."
awk -v l="$line" 'BEGIN { n = 0; s = l "\r\n"; while (n + length(s) <= 65536) { printf "%s", s; n += length(s) } }' >"$work/text"
size="$(stat -c %s "$work/text")"
counts=(1 50 400)
for n in "${counts[@]}"; do
  mkdir -p "$work/in$n"
  for ((k = 1; k <= n; k++)); do cp "$work/text" "$(printf '%s/in%d/part%04d.txt' "$work" "$n" "$k")"; done
done

# lomf_append <count>: seconds of one lomf run appending the <count> inputs onto a new output.
lomf_append() {
  local n="$1" out="$work/all$1.txt" start stop
  rm -f "$out"
  printf '\t\t1\tS50\t%s/in%d/*.txt\t1\tTXT\t%s\t1\tTXT\t\t\r\n' "$work" "$n" "$out" >"$work/job$n.zqw"
  start=$EPOCHREALTIME
  "$driver" "/J$work/job$n.zqw" /P >/dev/null 2>&1 || fail "lomf failed on $n inputs"
  stop=$EPOCHREALTIME
  [[ $(stat -c %s "$out") -eq $((n * size)) ]] || fail "the output of $n appends is not the inputs' length"
  bench_seconds_between "$start" "$stop"
}

# cat_append <count>: seconds of `cat` writing the same inputs into one file.
cat_append() {
  local n="$1" start stop
  start=$EPOCHREALTIME
  cat "$work/in$n"/*.txt >"$work/cat$n.txt"
  stop=$EPOCHREALTIME
  bench_seconds_between "$start" "$stop"
}

for ((i = 0; i < runs; i++)); do
  for n in "${counts[@]}"; do
    lomf_append "$n" >>"$work/lomf$n.time"
    cat_append "$n" >>"$work/cat$n.time"
  done
done
echo "runs: $runs"
for n in "${counts[@]}"; do
  printf 'lomf appends %s seconds: %.3f\n' "$n" "$(bench_median_file "$work/lomf$n.time")"
done
printf 'cat 400 seconds: %.3f\n' "$(bench_median_file "$work/cat400.time")"
one="$(bench_median_file "$work/lomf1.time")"
fifty="$(bench_median_file "$work/lomf50.time")"
four="$(bench_median_file "$work/lomf400.time")"
cat4="$(bench_median_file "$work/cat400.time")"
awk -v a="$four" -v b="$fifty" 'BEGIN { printf "ratio 400/50 appends time: %.2f\n", a / b }'
awk -v a="$four" -v s="$one" -v c="$cat4" 'BEGIN { d = a - s; if (d < 0) d = 0; printf "ratio 400 appends without lomf start/cat time: %.2f\n", d / c }'
awk -v a="$four" -v c="$cat4" 'BEGIN { printf "ratio 400 appends/cat time: %.2f\n", a / c }'
