#!/usr/bin/env bash
# Fenmoor's replace against sed -E on a generated text: a literal replace and a replace with groups,
# each on a fresh copy of the same file, several runs, median wall times and their ratio. Both tools
# must produce byte-identical files, or the run fails.
#
#   bench/fenmoor/run.sh
#
# BUILD_DIR (default: build/ of the repository) is configured if it has no cache yet and the driver
# is built there. RUNS (default 5) and SIZE_MB (default 100) change the amount of work.
set -euo pipefail
shopt -s inherit_errexit

BENCH_NAME="fenmoor bench"
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"

# sed gets the byte-wise C locale: the text is ASCII, so \w means the same to both tools, and sed
# runs at its fastest (a UTF-8 locale makes its grouped replace about twice as slow).
export LC_ALL=C

runs="${RUNS:-5}"
size_mb="${SIZE_MB:-100}"

bench_require_count RUNS "$runs"
bench_require_count SIZE_MB "$size_mb"

bench_build_driver fenmoor_bench bench/fenmoor/fenmoor_bench

bench_make_workdir

"$driver" generate "$work/source.txt" "$size_mb"

# Wall time of one command in seconds; its standard output goes to $work/output.
seconds_of() {
  local start="$EPOCHREALTIME"
  "$@" >"$work/output"
  bench_seconds_between "$start" "$EPOCHREALTIME"
}

# bench_case <name> <literal|regex> <find> <replace> <sed script>
bench_case() {
  local name="$1" mode="$2" find="$3" replace="$4" script="$5"
  local ours=() theirs=() i replacements
  for ((i = 0; i < runs; i++)); do
    cp "$work/source.txt" "$work/fenmoor.txt"
    cp "$work/source.txt" "$work/sed.txt"
    ours+=("$(seconds_of "$driver" replace "$mode" "$work/fenmoor.txt" "$find" "$replace")")
    replacements="$(<"$work/output")"
    theirs+=("$(seconds_of sed -E -i "$script" "$work/sed.txt")")
    cmp -s "$work/fenmoor.txt" "$work/sed.txt" ||
      fail "$name: fenmoor and sed outputs differ (run $((i + 1)); first difference: $(cmp "$work/fenmoor.txt" "$work/sed.txt" 2>&1 || true))"
  done
  [[ "$replacements" -gt 0 ]] || fail "$name: nothing was replaced"

  local ours_median theirs_median
  ours_median="$(bench_median "${ours[@]}")"
  theirs_median="$(bench_median "${theirs[@]}")"
  echo "replacements $name: $replacements"
  printf 'fenmoor %s seconds: %.3f\n' "$name" "$ours_median"
  printf 'sed %s seconds: %.3f\n' "$name" "$theirs_median"
  awk -v n="$name" -v a="$ours_median" -v b="$theirs_median" 'BEGIN { printf "ratio fenmoor/sed %s: %.2f\n", n, a / b }'
}

echo "file megabytes: $size_mb"
echo "runs: $runs"
bench_case literal literal 'cat' 'dog' 's/cat/dog/g'
bench_case regex regex '(\w+) (fox)' '\2 \1' 's/(\w+) (fox)/\2 \1/g'
