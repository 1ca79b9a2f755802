#!/usr/bin/env bash
# Twenty documents to JPEG pages at 150 dpi: through a job run by ConversionJobBegin, one mask row
# per input type as a user hands a batch over (warm offices render a row's next documents while
# MuPDF rasterises the current one), against `soffice --headless --convert-to pdf` once per
# file followed by `pdftoppm -jpeg -r 150`, and against one soffice call for all files followed by
# pdftoppm. Prints where a document's time goes in our run (load, field refresh, overrides, export
# and rasterising, each summed over the documents), the number of office processes our run used,
# the median wall seconds of each way and the ratios ours/peer, the peak resident memory of our run
# and of the one soffice call (each summed over its whole process tree, so our office processes
# count), then the time of each tenth of a long job of small rows.
#
#   bench/run/run.sh
#
# The documents are made here (bench_make_documents in bench/lib.sh). BUILD_DIR (default: build/ of
# the repository) is configured if it has no cache yet and the driver is built there. RUNS
# (default 3) sets how many times each way runs; ROWS (default 30000) the length of the long job;
# LOOMFOLD_OFFICE_PROCESSES (default 2, at most the cores) how many office processes our run
# renders documents with. The memory is read in one further run of each, outside the timing.
set -euo pipefail
shopt -s inherit_errexit

BENCH_NAME="run bench"
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"
runs="${RUNS:-3}"
rows="${ROWS:-30000}"
bench_require_count RUNS "$runs"
bench_require_count ROWS "$rows"
office_processes="${LOOMFOLD_OFFICE_PROCESSES:-2}"
bench_require_count LOOMFOLD_OFFICE_PROCESSES "$office_processes"
cores="$(nproc)"
((office_processes <= cores)) || office_processes="$cores"
# Our run reads it, so the count printed is the count it used.
export LOOMFOLD_OFFICE_PROCESSES="$office_processes"
bench_require_tools soffice pdftoppm
bench_build_driver run_bench bench/run/run_bench
bench_make_workdir
# Private profiles, so a running office of the user's is neither used nor disturbed; both are
# set up before the timing starts.
profile="file://$work/profile"
export XDG_CACHE_HOME="$work/cache"

# ---- The inputs ---------------------------------------------------------------------------------
bench_make_documents "$work" "$profile"
# Both offices' profiles are set up once, as a real run finds them.
mkdir -p "$work/warm"
"$driver" run "$work/warm" "${args[0]}" 2>/dev/null || fail "the driver failed on ${args[0]}"
soffice "-env:UserInstallation=$profile" --headless --convert-to pdf --outdir "$work/warm" "${inputs[0]}" \
  >/dev/null 2>&1 || true

# ---- Where a document's time goes ---------------------------------------------------------------
# Each stage summed over the documents, the median of RUNS passes.
for ((i = 0; i < runs; i++)); do
  rm -rf "$work/stages" && mkdir "$work/stages"
  "$driver" stages "$work/stages" "${args[@]}" >>"$work/stages.txt" || fail "the driver failed on a stage"
done
echo "stages, summed over the 20 documents (median of $runs passes):"
while IFS= read -r stage; do
  grep -F "$stage: " "$work/stages.txt" | sed 's/.*: //' >"$work/stage.values"
  printf '  %s: %.3f\n' "$stage" "$(bench_median_file "$work/stage.values")"
done < <(sed 's/: .*//' "$work/stages.txt" | awk '!seen[$0]++')

# ---- Timing and memory ------------------------------------------------------------------------
# time_way <name> <command>...: runs the command into empty folders, appends its wall seconds to
# $work/<name>.time and checks that every input gave at least one JPEG page.
time_way() {
  local name="$1"
  shift
  rm -rf "$work/out" "$work/pdf" && mkdir "$work/out" "$work/pdf"
  local start="$EPOCHREALTIME"
  "$@"
  bench_seconds_between "$start" "$EPOCHREALTIME" >>"$work/$name.time"
  check_pages "$name"
}
# peak_way <name> <command>...: runs the command into empty folders and writes the peak resident
# memory of its process tree to $work/<name>.peak.
peak_way() {
  local name="$1"
  shift
  rm -rf "$work/out" "$work/pdf" && mkdir "$work/out" "$work/pdf"
  bench_peak_rss "$work/$name.peak" "$@"
  check_pages "$name"
}
# check_pages <name>: every input gave at least one JPEG page; their count in $work/<name>.pages.
check_pages() {
  local name="$1" f base
  for f in "${inputs[@]}"; do
    base="$(basename "$f")"
    base="${base%.*}"
    compgen -G "$work/out/$base*.jpg" >/dev/null || fail "$name wrote no JPEG for $(basename "$f")"
  done
  find "$work/out" -name '*.jpg' -size +0 | wc -l >"$work/$name.pages"
}
ours_run() { "$driver" masks "$work/out" "${args[@]}" || fail "the driver failed"; }
rasterise_all() {
  local pdf
  for pdf in "$work"/pdf/*.pdf; do
    pdftoppm -jpeg -r 150 "$pdf" "$work/out/$(basename "${pdf%.pdf}")"
  done
}
per_file_run() {
  local f
  for f in "${inputs[@]}"; do
    soffice "-env:UserInstallation=$profile" --headless --convert-to pdf --outdir "$work/pdf" "$f" >/dev/null 2>&1 || true
    local pdf
    pdf="$work/pdf/$(basename "${f%.*}").pdf"
    [[ -s "$pdf" ]] || fail "soffice made no PDF of $(basename "$f")"
    pdftoppm -jpeg -r 150 "$pdf" "$work/out/$(basename "${f%.*}")"
  done
}
batch_run() {
  soffice "-env:UserInstallation=$profile" --headless --convert-to pdf --outdir "$work/pdf" "${inputs[@]}" \
    >/dev/null 2>&1 || true
  rasterise_all
}
# Each way names pages after the input's name without its extension; the twenty names differ
# there too. Ours runs first each round and the peers after it.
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
echo "office processes: $office_processes"
echo "our job: one mask row per input type"
echo "runs: $runs"
echo "pages written: ours $(cat "$work/ours.pages"), soffice and pdftoppm $(cat "$work/soffice_batch.pages")"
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

# ---- A long job ---------------------------------------------------------------------------------
echo "long job of one-page PDF rows (each tenth should take about as long as the first):"
"$driver" rows "$rows" "$work/warm/$(basename "${inputs[0]%.*}").pdf" | sed 's/^/  /' || fail "the long job failed"
