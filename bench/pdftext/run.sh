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

repo="$(cd "$(dirname "$0")/../.." && pwd)"
build_dir="${BUILD_DIR:-$repo/build}"
runs="${RUNS:-7}"
paragraphs="${PARAGRAPHS:-500}"

fail() {
  echo "pdftext bench: $*" >&2
  exit 1
}

[[ "$runs" =~ ^[1-9][0-9]*$ ]] || fail "RUNS must be a positive whole number"
[[ "$paragraphs" =~ ^[1-9][0-9]*$ ]] || fail "PARAGRAPHS must be a positive whole number"
for tool in soffice pdftotext mutool; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh)"
done

if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
  cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
fi
cmake --build "$build_dir" --target pdftext_bench >&2
driver="$build_dir/bench/pdftext/pdftext_bench"
[[ -x "$driver" ]] || fail "no driver at $driver"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

"$driver" document "$work/input.fodt" "$paragraphs"
# A private profile, so a running office of the user's is neither used nor disturbed.
soffice "-env:UserInstallation=file://$work/profile" --headless --convert-to pdf --outdir "$work" \
  "$work/input.fodt" >/dev/null 2>&1 || true
[[ -s "$work/input.pdf" ]] || fail "LibreOffice made no PDF"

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

ours_median="$(median "${ours[@]}")"
poppler_median="$(median "${poppler[@]}")"
mupdf_median="$(median "${mupdf[@]}")"
echo "pages: $pages"
echo "runs: $runs"
echo "words ours: $(wc -w <"$work/ours.txt")"
echo "words pdftotext: $(wc -w <"$work/poppler.txt")"
printf 'zqwpdf seconds: %.3f\n' "$ours_median"
printf 'pdftotext seconds: %.3f\n' "$poppler_median"
printf 'mutool seconds: %.3f\n' "$mupdf_median"
awk -v a="$ours_median" -v b="$poppler_median" 'BEGIN { printf "ratio zqwpdf/pdftotext: %.2f\n", a / b }'
awk -v a="$ours_median" -v b="$mupdf_median" 'BEGIN { printf "ratio zqwpdf/mutool: %.2f\n", a / b }'
