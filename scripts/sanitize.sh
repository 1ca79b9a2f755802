#!/usr/bin/env bash
# Builds the whole tree with the address and undefined-behaviour sanitizers in build-asan and runs
# every test there. Any finding in our code fails its test: undefined behaviour stops the process,
# a leak fails it at exit. Reports from inside third-party code that lives in our processes (the
# office's UNO libraries, Qt, fontconfig, glibc's locale loading) are suppressed by
# scripts/sanitize/lsan.supp, which names that code only. The office's own process is not
# instrumented.
#   scripts/sanitize.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${ASAN_BUILD_DIR:-build-asan}"
# No dynamic-type check: the office's UNO bridge hands out proxy objects whose vtables it makes at
# run time, without type information, so every call through a UNO reference would be reported.
flags="-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/sanitize/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# The sanitizer's dlopen stands between a library and the one it loads by name, so the loader looks
# in the sanitizer runtime's search path instead of the caller's run path: name the folder here.
export LD_LIBRARY_PATH="$PWD/$BUILD_DIR/libs/tabulane${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

start=$(date +%s)
# The build runs each test program once to list its tests, so the options above apply there too.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$BUILD_DIR" -j "${SANITIZE_JOBS:-$(nproc)}"
status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "${SANITIZE_JOBS:-$(nproc)}" --timeout 1200 "$@" || status=$?
echo "sanitize.sh: $(( ($(date +%s) - start) / 60 )) min $(( ($(date +%s) - start) % 60 )) s"
exit "$status"
