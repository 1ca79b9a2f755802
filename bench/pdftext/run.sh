#!/usr/bin/env bash
# Text extraction from one LibreOffice-made PDF (running text, two-column sections, tables,
# header and footer on every page) by our library, by Poppler's pdftotext and by mutool draw -F txt,
# each as its own process per run; median wall times and the ratios ours/peer. The PDF must have
# at least 50 pages and every tool must produce text, or the run fails.
#
#   bench/pdftext/run.sh
#
# BUILD_DIR (default: build/ of the repository) is configured if it has no cache yet and the driver
# is built there. RUNS (default 7) and PARAGRAPHS (default 500, about 55 pages) change the amount
# of work.
set -euo pipefail
shopt -s inherit_errexit

BENCH_NAME="pdftext bench"
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"

runs="${RUNS:-7}"
paragraphs="${PARAGRAPHS:-500}"

bench_require_count RUNS "$runs"
bench_require_count PARAGRAPHS "$paragraphs"
bench_require_tools soffice pdftotext mutool

bench_build_driver pdftext_bench bench/pdftext/pdftext_bench

bench_make_workdir

"$driver" document "$work/input.fodt" "$paragraphs"
# A private profile, so a running office of the user's is neither used nor disturbed.
soffice "-env:UserInstallation=file://$work/profile" --headless --convert-to pdf --outdir "$work" \
  "$work/input.fodt" >/dev/null 2>&1 || true
[[ -s "$work/input.pdf" ]] || fail "LibreOffice made no PDF"

# Wall time of one command in seconds; its standard output goes to $work/output.
seconds_of() {
  local start="$EPOCHREALTIME"
  "$@" >"$work/output"
  bench_seconds_between "$start" "$EPOCHREALTIME"
}

ours=() poppler=() mupdf=()
for ((i = 0; i < runs; i++)); do
  ours+=("$(seconds_of "$driver" convert "$work/input.pdf" "$work/ours.txt")")
  pages="$(<"$work/output")"
  poppler+=("$(seconds_of pdftotext -q -enc UTF-8 "$work/input.pdf" "$work/poppler.txt")")
  # mutool warns on stderr about colour management it was built without.
  mupdf+=("$(seconds_of mutool draw -q -F txt -o "$work/mupdf.txt" "$work/input.pdf" 2>/dev/null)")
done
[[ "$pages" -ge 50 ]] || fail "the PDF has only $pages pages; raise PARAGRAPHS"
for f in ours poppler mupdf; do
  [[ -s "$work/$f.txt" ]] || fail "$f produced no text"
done

ours_median="$(bench_median "${ours[@]}")"
poppler_median="$(bench_median "${poppler[@]}")"
mupdf_median="$(bench_median "${mupdf[@]}")"
echo "pages: $pages"
echo "runs: $runs"
echo "words ours: $(wc -w <"$work/ours.txt")"
echo "words pdftotext: $(wc -w <"$work/poppler.txt")"
printf 'zqwpdf seconds: %.3f\n' "$ours_median"
printf 'pdftotext seconds: %.3f\n' "$poppler_median"
printf 'mutool seconds: %.3f\n' "$mupdf_median"
awk -v a="$ours_median" -v b="$poppler_median" 'BEGIN { printf "ratio zqwpdf/pdftotext: %.2f\n", a / b }'
awk -v a="$ours_median" -v b="$mupdf_median" 'BEGIN { printf "ratio zqwpdf/mutool: %.2f\n", a / b }'
