#!/usr/bin/env bash
# Twenty documents (LibreOffice's own templates as DOCX, DOC and RTF, and HTML and text of several
# pages, made here by bench_make_documents in bench/lib.sh) to PDF: through our word-processing
# control on one warm office, with `soffice --headless --convert-to pdf` once per file, and with one
# soffice call for all files.
# Prints the median wall seconds of each and the ratios ours/peer, and the peak resident memory of
# our run and of the one soffice call, each summed over its whole process tree (our office process
# counts) and read in one further run of each, outside the timing. Every way must write all twenty
# PDFs.
#
#   bench/office/run.sh
#
# BUILD_DIR (default: build/ of the repository) is configured if it has no cache yet and the driver
# is built there. RUNS (default 3) sets how many times each way runs; once per file soffice takes
# about a hundred seconds a run.
set -euo pipefail
shopt -s inherit_errexit

BENCH_NAME="office bench"
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"
runs="${RUNS:-3}"
bench_require_count RUNS "$runs"
bench_require_tools soffice mutool
bench_build_driver office_bench bench/office/office_bench
bench_make_workdir
# Private profiles, so a running office of the user's is neither used nor disturbed; both are
# set up before the timing starts.
profile="file://$work/profile"
export XDG_CACHE_HOME="$work/cache"

# ---- The inputs ---------------------------------------------------------------------------------
bench_make_documents "$work" "$profile"
# Our office profile is set up once, as a real run finds it.
mkdir -p "$work/warm"
"$driver" "$work/warm" "${args[0]}" 2>/dev/null || fail "the driver failed on ${args[0]}"

# ---- Timing -------------------------------------------------------------------------------------
# time_way <name> <command>...: runs the command into an empty output folder, appends its wall
# seconds to $work/<name>.time and checks that it wrote all twenty PDFs.
time_way() {
  local name="$1"
  shift
  rm -rf "$work/out" && mkdir "$work/out"
  local start="$EPOCHREALTIME"
  "$@"
  bench_seconds_between "$start" "$EPOCHREALTIME" >>"$work/$name.time"
  check_pdfs "$name"
}
# peak_way <name> <command>...: runs the command into an empty output folder and writes the peak
# resident memory of its process tree to $work/<name>.peak.
peak_way() {
  local name="$1"
  shift
  rm -rf "$work/out" && mkdir "$work/out"
  bench_peak_rss "$work/$name.peak" "$@"
  check_pdfs "$name"
}
# check_pdfs <name>: the way wrote all twenty PDFs.
check_pdfs() {
  local name="$1" written
  written="$(find "$work/out" -name '*.pdf' -size +0 | wc -l)"
  [[ "$written" -eq 20 ]] || fail "$name wrote $written PDFs, not 20"
}
ours_run() { "$driver" "$work/out" "${args[@]}" || fail "the driver failed"; }
per_file_run() {
  local f
  for f in "${inputs[@]}"; do
    soffice "-env:UserInstallation=$profile" --headless --convert-to pdf --outdir "$work/out" "$f" >/dev/null 2>&1 || true
  done
}
batch_run() {
  soffice "-env:UserInstallation=$profile" --headless --convert-to pdf --outdir "$work/out" "${inputs[@]}" >/dev/null 2>&1 || true
}
for ((i = 0; i < runs; i++)); do
  time_way ours ours_run
  time_way soffice_per_file per_file_run
  time_way soffice_batch batch_run
done
peak_way ours ours_run
peak_way soffice_batch batch_run

median_of() { bench_median_file "$work/$1.time"; }
ours="$(median_of ours)"
echo "documents: 20"
echo "runs: $runs"
printf 'ours seconds: %.3f\n' "$ours"
for peer in soffice_per_file soffice_batch; do
  peer_seconds="$(median_of "$peer")"
  printf '%s seconds: %.3f\n' "$peer" "$peer_seconds"
  awk -v a="$ours" -v b="$peer_seconds" -v n="ours/$peer" 'BEGIN { printf "ratio %s time: %.2f\n", n, a / b }'
done
ours_peak="$(cat "$work/ours.peak")"
batch_peak="$(cat "$work/soffice_batch.peak")"
echo "ours peak RSS MiB: $ours_peak"
echo "soffice_batch peak RSS MiB: $batch_peak"
awk -v a="$ours_peak" -v b="$batch_peak" 'BEGIN { printf "ratio ours/soffice_batch peak RSS: %.2f\n", a / b }'
