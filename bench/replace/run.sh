#!/usr/bin/env bash
# Search and replace in RTF documents of 150, 300, 600 and 1500 matches through the special
# process, RTF in and out, on one warm office: all matches in one paragraph, and one a paragraph.
# Prints the median wall seconds of each, the ratio of one paragraph to as many paragraphs at 1500
# matches (near 1 when a long paragraph costs no more than many short ones), and the ratio of
# 1500 to 150 matches in one paragraph: about 10 when the time grows with the matches, 100 when
# with their square. There is no peer tool.
#
#   bench/replace/run.sh
#
# BUILD_DIR (default: build/ of the repository) is configured if it has no cache yet and the driver
# is built there. RUNS (default 3) sets how many times each count runs.
set -euo pipefail
shopt -s inherit_errexit

BENCH_NAME="replace bench"
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"
runs="${RUNS:-3}"
bench_require_count RUNS "$runs"
bench_build_driver replace_bench bench/replace/replace_bench
bench_make_workdir
# A private home: the office's profile is made there, apart from the user's.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME"

counts=(150 300 600 1500)
for ((i = 0; i < runs; i++)); do
  "$driver" "$work" "${counts[@]}" >>"$work/times" || fail "the driver failed"
done
echo "runs: $runs"
for n in "${counts[@]}"; do
  for layout in one many; do
    awk -v n="$n" -v l="$layout" '$1 == n && $2 == l { print $3 }' "$work/times" >"$work/$n-$layout.time"
    printf 'matches %s in %s paragraph%s seconds: %.3f\n' "$n" "$layout" "$([[ $layout == one ]] || echo s)" \
      "$(bench_median_file "$work/$n-$layout.time")"
  done
done
awk -v a="$(bench_median_file "$work/1500-one.time")" -v b="$(bench_median_file "$work/1500-many.time")" \
  'BEGIN { printf "ratio 1500 matches one/many paragraphs time: %.2f\n", a / b }'
awk -v a="$(bench_median_file "$work/1500-one.time")" -v b="$(bench_median_file "$work/150-one.time")" \
  'BEGIN { printf "ratio 1500/150 matches in one paragraph time: %.2f\n", a / b }'
