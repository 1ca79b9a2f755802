#!/usr/bin/env bash
# Removing the empty lines of DOCX documents of 450, 900, 1800 and 3600 lines of text (each line
# followed by an empty one) through the special process, DOCX in and out, on one warm office.
# Prints the median wall seconds of each length and the ratio of the longest to the 900-line one:
# about 4 when the time grows with the length, 16 when with its square. There is no peer tool.
#
#   bench/emptylines/run.sh
#
# BUILD_DIR (default: build/ of the repository) is configured if it has no cache yet and the driver
# is built there. RUNS (default 3) sets how many times each length runs.
set -euo pipefail
shopt -s inherit_errexit

BENCH_NAME="empty lines bench"
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"
runs="${RUNS:-3}"
bench_require_count RUNS "$runs"
bench_build_driver emptylines_bench bench/emptylines/emptylines_bench
bench_make_workdir
# A private home: the office's profile is made there, apart from the user's.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME"

lengths=(450 900 1800 3600)
for ((i = 0; i < runs; i++)); do
  "$driver" "$work" "${lengths[@]}" >>"$work/times" || fail "the driver failed"
done
echo "runs: $runs"
for n in "${lengths[@]}"; do
  awk -v n="$n" '$1 == n { print $2 }' "$work/times" >"$work/$n.time"
  printf 'lines %s seconds: %.3f\n' "$n" "$(bench_median_file "$work/$n.time")"
done
awk -v a="$(bench_median_file "$work/3600.time")" -v b="$(bench_median_file "$work/900.time")" \
  'BEGIN { printf "ratio 3600/900 lines time: %.2f\n", a / b }'
