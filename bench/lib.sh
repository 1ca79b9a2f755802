# Shared by the benchmark scripts: sourced, never run. Each script sets BENCH_NAME first.
# shellcheck shell=bash

bench_repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench_build_dir="${BUILD_DIR:-$bench_repo/build}"

fail() {
  echo "${BENCH_NAME:-bench}: $*" >&2
  exit 1
}

# bench_require_count <variable name> <value>: a positive whole number or a clear failure.
bench_require_count() {
  [[ "$2" =~ ^[1-9][0-9]*$ ]] || fail "$1 must be a positive whole number"
}

# bench_require_tools <tool>...: every peer and helper the run needs is installed.
bench_require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh)"
  done
}

# bench_build_driver <target> <path below the build folder>: builds the driver, sets $driver.
bench_build_driver() {
  if [[ ! -f "$bench_build_dir/CMakeCache.txt" ]]; then
    cmake -S "$bench_repo" -B "$bench_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
  fi
  cmake --build "$bench_build_dir" --target "$1" >&2
  driver="$bench_build_dir/$2"
  [[ -x "$driver" ]] || fail "no driver at $driver"
}

# bench_make_workdir: a private folder in $work, removed however the script ends.
bench_make_workdir() {
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  trap 'exit 130' INT TERM
}

# bench_seconds_between <start> <stop>: two $EPOCHREALTIME readings as seconds.
bench_seconds_between() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f\n", b - a }'
}

# bench_median <number>...: the median of its arguments.
bench_median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.6f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# bench_median_file <file>: the median of the numbers in a file, one a line.
bench_median_file() {
  local values
  mapfile -t values <"$1"
  bench_median "${values[@]}"
}
