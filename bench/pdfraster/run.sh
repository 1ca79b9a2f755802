#!/usr/bin/env bash
# Rasterising one LibreOffice-made PDF (headings, running text, a table and a photo-like image on
# every page) at 150 dpi: to JPEG quality 85 and to PNG through our rasterising step, against
# Poppler's pdftoppm (JPEG and PNG) and mutool draw (PNG), each as its own process per run, and
# pdftoppm to JPEG split across all cores (one process per core on an equal share of the pages, as
# a user could run it by hand). Our multi-page TIFF of every page is compared with the same step on
# one worker. Prints the worker count our step used, the median wall time and the median peak memory
# of each, and the ratios ours/peer. The PDF must have at least 50 pages and every tool must write
# one image per page (the multi-page TIFF one file), or the run fails.
#
#   bench/pdfraster/run.sh
#
# BUILD_DIR (default: build/ of the repository) is configured if it has no cache yet and the driver
# is built there. RUNS (default 5) and PAGES (default 56) change the amount of work.
# LOOMFOLD_RASTER_WORKERS sets our step's worker count as it does for the program; by default the
# step's own choice (the hardware threads, at most 16) is used.
set -euo pipefail
shopt -s inherit_errexit

BENCH_NAME="pdfraster bench"
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"

runs="${RUNS:-5}"
pages="${PAGES:-56}"

bench_require_count RUNS "$runs"
bench_require_count PAGES "$pages"
bench_require_tools soffice pdftoppm mutool convert /usr/bin/time

bench_build_driver pdfraster_bench bench/pdfraster/pdfraster_bench

cores="$(nproc)"
# The step's own default, made explicit so the count printed is the count used.
workers="${LOOMFOLD_RASTER_WORKERS:-$((cores < 16 ? cores : 16))}"
bench_require_count LOOMFOLD_RASTER_WORKERS "$workers"
export LOOMFOLD_RASTER_WORKERS="$workers"

bench_make_workdir

# ---- The input: an HTML document LibreOffice lays out as a Writer document ----------------------
convert -seed 7 -size 900x600 plasma:fractal -blur 0x1 "$work/photo.jpg"
{
  echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Bench</title></head><body>'
  for ((p = 1; p <= pages; p++)); do
    if ((p > 1)); then echo '<h1 style="page-break-before: always">'; else echo '<h1>'; fi
    echo "Section $p: quarterly figures</h1>"
    for ((k = 0; k < 3; k++)); do
      echo "<p>Paragraph $k of section $p. The quick brown fox jumps over the lazy dog; pack my box with"
      echo "five dozen liquor jugs. Sphinx of black quartz, judge my vow. How vexingly quick daft zebras"
      echo "jump! The five boxing wizards jump quickly, and bright vixens jump while dozy fowl quack.</p>"
    done
    echo '<table border="1" cellpadding="4"><tr><th>Region</th><th>Q1</th><th>Q2</th><th>Q3</th><th>Q4</th></tr>'
    for ((r = 1; r <= 6; r++)); do
      echo "<tr><td>Region $r</td><td>$((p * r))</td><td>$((p + r * 7))</td><td>$((p * 3 + r))</td><td>$((r * 11))</td></tr>"
    done
    echo '</table>'
    echo "<p><img src=\"photo.jpg\" width=\"450\" height=\"300\" alt=\"photo $p\"></p>"
  done
  echo '</body></html>'
} >"$work/input.html"
# A private profile, so a running office of the user's is neither used nor disturbed.
soffice "-env:UserInstallation=file://$work/profile" --headless --infilter="HTML (StarWriter)" \
  --convert-to pdf:writer_pdf_Export --outdir "$work" "$work/input.html" >/dev/null 2>&1 || true
[[ -s "$work/input.pdf" ]] || fail "LibreOffice made no PDF"
pdf_pages="$(mutool info "$work/input.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')"
[[ "$pdf_pages" -ge 50 ]] || fail "the PDF has only $pdf_pages pages; raise PAGES"

# ---- Timing ---------------------------------------------------------------------------------------
# Runs a command in a fresh output folder; appends its wall seconds to $work/<name>.time and its peak
# resident memory (KiB) to $work/<name>.mem, and checks it wrote one image per page (or, with
# EXPECT_FILES set, that many files).
measure() {
  local name="$1"
  shift
  rm -rf "$work/out"
  mkdir "$work/out"
  local start="$EPOCHREALTIME"
  /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null 2>"$work/stderr" || {
    cat "$work/stderr" >&2
    fail "$name failed"
  }
  bench_seconds_between "$start" "$EPOCHREALTIME" >>"$work/$name.time"
  tail -n 1 "$work/rss" >>"$work/$name.mem"
  local written
  written="$(find "$work/out" -type f | wc -l)"
  [[ "$written" -eq "${EXPECT_FILES:-$pdf_pages}" ]] || fail "$name wrote $written files for $pdf_pages pages"
}

median_of() { bench_median_file "$1"; }

# pdftoppm split across the cores: process i of n takes pages i*P/n+1 to (i+1)*P/n. Every process
# must succeed; measure then checks that one image per page came out.
split_pdftoppm() {
  local n="$1" total="$2" input="$3" root="$4" i first last failed=0
  local pids=()
  for ((i = 0; i < n; i++)); do
    first=$((i * total / n + 1))
    last=$(((i + 1) * total / n))
    ((first <= last)) || continue
    pdftoppm -f "$first" -l "$last" -r 150 -jpeg -jpegopt quality=85 "$input" "$root" &
    pids+=("$!")
  done
  for i in "${pids[@]}"; do wait "$i" || failed=1; done
  return "$failed"
}
export -f split_pdftoppm

for ((i = 0; i < runs; i++)); do
  measure ours_jpeg "$driver" "$work/input.pdf" "$work/out/page.jpg" 1 85 150
  measure pdftoppm_jpeg pdftoppm -r 150 -jpeg -jpegopt quality=85 "$work/input.pdf" "$work/out/page"
  measure pdftoppm_parallel_jpeg bash -c 'split_pdftoppm "$@"' _ "$cores" "$pdf_pages" "$work/input.pdf" "$work/out/page"
  measure ours_png "$driver" "$work/input.pdf" "$work/out/page.png" 8 85 150
  measure pdftoppm_png pdftoppm -r 150 -png "$work/input.pdf" "$work/out/page"
  # mutool warns on stderr about colour management it was built without.
  measure mutool_png mutool draw -q -r 150 -o "$work/out/x%d.png" "$work/input.pdf"
  EXPECT_FILES=1 measure ours_tiff_multi "$driver" "$work/input.pdf" "$work/out/pages.tif" 3 85 150 1
  EXPECT_FILES=1 LOOMFOLD_RASTER_WORKERS=1 measure ours_tiff_multi_one_worker \
    "$driver" "$work/input.pdf" "$work/out/pages.tif" 3 85 150 1
done

echo "pages: $pdf_pages"
echo "runs: $runs"
echo "workers: $workers"
echo "cores: $cores"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for name in ours_jpeg pdftoppm_jpeg pdftoppm_parallel_jpeg ours_png pdftoppm_png mutool_png ours_tiff_multi \
  ours_tiff_multi_one_worker; do
  printf '%s seconds: %.3f\n' "$name" "$(median_of "$work/$name.time")"
  printf '%s peak MiB: %.1f\n' "$name" "$(awk -v k="$(median_of "$work/$name.mem")" 'BEGIN { print k / 1024 }')"
done
ratio() {
  local ours="$1" peer="$2" kind="$3"
  awk -v a="$(median_of "$work/$ours.$kind")" -v b="$(median_of "$work/$peer.$kind")" -v n="$ours/$peer $kind" \
    'BEGIN { printf "ratio %s: %.2f\n", n, a / b }'
}
ratio ours_jpeg pdftoppm_jpeg time
ratio ours_jpeg pdftoppm_jpeg mem
# Peak memory of the split peer is its largest process's, so only its time is compared.
awk -v a="$(median_of "$work/ours_jpeg.time")" -v b="$(median_of "$work/pdftoppm_parallel_jpeg.time")" \
  'BEGIN { printf "ratio ours/pdftoppm_parallel jpeg: %.2f\n", a / b }'
ratio ours_png pdftoppm_png time
ratio ours_png pdftoppm_png mem
ratio ours_png mutool_png time
ratio ours_png mutool_png mem
ratio ours_tiff_multi ours_tiff_multi_one_worker time
ratio ours_tiff_multi ours_tiff_multi_one_worker mem
