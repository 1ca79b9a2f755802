#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz) with clang, libFuzzer and the address and undefined-behaviour
# sanitizers in build-fuzz, then runs each for the given seconds (default 60), starting from its
# seeds. A finding stops that target, keeps the input as build-fuzz/findings/<target>/crash-* and
# makes the script fail once every target has run.
#   scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-60}"
BUILD_DIR="${FUZZ_BUILD_DIR:-build-fuzz}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOOMFOLD_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j "${FUZZ_JOBS:-$(nproc)}" --target loomfold_fuzzers

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=()
for seeds in tests/fuzz/seeds/*/; do
  target="$(basename "$seeds")"
  corpus="$BUILD_DIR/corpus/$target"
  findings="$BUILD_DIR/findings/$target"
  mkdir -p "$corpus" "$findings"
  echo "fuzz.sh: $target for ${SECONDS_EACH}s"
  # The files a target writes go to a folder removed afterwards.
  scratch="$(mktemp -d)"
  # The growing corpus stays in the build folder; the seeds are only read.
  if ! TMPDIR="$scratch" "$BUILD_DIR/tests/fuzz/$target" -max_total_time="$SECONDS_EACH" -timeout=25 -rss_limit_mb=4096 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$seeds" \
      >"$BUILD_DIR/findings/$target.log" 2>&1; then
    failed+=("$target")
    tail -n 60 "$BUILD_DIR/findings/$target.log"
  fi
  rm -rf "$scratch"
  grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$BUILD_DIR/findings/$target.log" | tail -n 2 || true
done
if ((${#failed[@]})); then
  echo "fuzz.sh: findings in ${failed[*]} (inputs in $BUILD_DIR/findings/)" >&2
  exit 1
fi
echo "fuzz.sh: every target ran ${SECONDS_EACH}s without a finding"
