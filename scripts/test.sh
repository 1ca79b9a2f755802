#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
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
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j "$(nproc)"
# Two runs at most per core: several tests start real office or PDF work.
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 600
# The window pictures, once on the offscreen platform, so the tool that makes them keeps working.
BUILD_DIR="$BUILD_DIR" bash scripts/screens.sh --check "$BUILD_DIR/screens-check"
# Each fuzz target a few seconds from its seeds and kept findings, in a clang build of its own.
bash scripts/fuzz.sh "${FUZZ_SECONDS:-5}"
