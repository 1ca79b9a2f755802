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

# sed gets the byte-wise C locale: the text is ASCII, so \w means the same to both tools, and sed
# runs at its fastest (a UTF-8 locale makes its grouped replace about twice as slow).
export LC_ALL=C

repo="$(cd "$(dirname "$0")/../.." && pwd)"
build_dir="${BUILD_DIR:-$repo/build}"
runs="${RUNS:-5}"
size_mb="${SIZE_MB:-100}"

fail() {
  echo "fenmoor bench: $*" >&2
  exit 1
}

[[ "$runs" =~ ^[1-9][0-9]*$ ]] || fail "RUNS must be a positive whole number"
[[ "$size_mb" =~ ^[1-9][0-9]*$ ]] || fail "SIZE_MB must be a positive whole number"

if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
  cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
fi
cmake --build "$build_dir" --target fenmoor_bench >&2
driver="$build_dir/bench/fenmoor/fenmoor_bench"
[[ -x "$driver" ]] || fail "no driver at $driver"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

"$driver" generate "$work/source.txt" "$size_mb"

# Wall time of one command in seconds; its standard output goes to $work/output.
seconds_of() {
  local start="$EPOCHREALTIME"
  "$@" >"$work/output"
  local stop="$EPOCHREALTIME"
  awk -v a="$start" -v b="$stop" 'BEGIN { printf "%.6f\n", b - a }'
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.6f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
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
  ours_median="$(median "${ours[@]}")"
  theirs_median="$(median "${theirs[@]}")"
  echo "replacements $name: $replacements"
  printf 'fenmoor %s seconds: %.3f\n' "$name" "$ours_median"
  printf 'sed %s seconds: %.3f\n' "$name" "$theirs_median"
  awk -v n="$name" -v a="$ours_median" -v b="$theirs_median" 'BEGIN { printf "ratio fenmoor/sed %s: %.2f\n", n, a / b }'
}

echo "file megabytes: $size_mb"
echo "runs: $runs"
bench_case literal literal 'cat' 'dog' 's/cat/dog/g'
bench_case regex regex '(\w+) (fox)' '\2 \1' 's/(\w+) (fox)/\2 \1/g'
