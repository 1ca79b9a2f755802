#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Every check runs even when one before it failed; the run fails at the end, naming each failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Every tracked source as .clang-format lays it out: a file that is not fails the run before the
# build, so layout changes never ride along unseen with a later change.
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror; then
  echo "test.sh: the files above are not formatted; run clang-format -i on them" >&2
  exit 1
fi
BUILD_DIR="${BUILD_DIR:-build}"
# Our own checks hold the code to no warning at all; a plain build leaves that option off.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOOMFOLD_WERROR=ON
cmake --build "$BUILD_DIR" -j "$(nproc)"
failures=()
# One test per core at a time; those that drive the office (label office) run alone, one after
# the other, as each keeps a warm office of its own. Every test program has a home and XDG folders
# of its own below the build folder: the run goes under an empty HOME, which must stay empty.
untouched_home="$(mktemp -d)"
trap 'rm -rf "$untouched_home"' EXIT
export HOME="$untouched_home" XDG_CONFIG_HOME="$untouched_home/.config" XDG_CACHE_HOME="$untouched_home/.cache" \
  XDG_DATA_HOME="$untouched_home/.local/share"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 600 || failures+=("tests (ctest)")
# The window pictures, once on the offscreen platform, so the tool that makes them keeps working.
BUILD_DIR="$BUILD_DIR" bash scripts/screens.sh --check "$BUILD_DIR/screens-check" || failures+=("window pictures")
if [ -n "$(ls -A "$untouched_home")" ]; then
  echo "test.sh: the tests wrote into the home of the user who ran them:" >&2
  find "$untouched_home" >&2
  failures+=("untouched home")
fi
# Each fuzz target a few seconds from its seeds and kept findings, in a clang build of its own.
bash scripts/fuzz.sh "${FUZZ_SECONDS:-5}" || failures+=("fuzzing")
if ((${#failures[@]})); then
  printf 'test.sh: failed: %s\n' "${failures[@]}" >&2
  exit 1
fi
echo "test.sh: every check passed"
