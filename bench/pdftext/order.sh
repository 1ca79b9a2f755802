#!/usr/bin/env bash
# Reading order of text extraction before and after a change, each library on the same PDFs:
#   - pages of two-column sections of short paragraphs (made-up words, the GPL's sentences, a form),
#     against the order their words are written, with plain pdftotext beside;
#   - LibreOffice's report templates, and every text template of LibreOffice's as PDF together with
#     the PDFs installed under /usr/share/doc and /usr/lib/libreoffice, against pdftotext -layout
#     page by page: how many read worse, how many better, and the mean share of words in order.
#
#   bench/pdftext/order.sh
#
# BEFORE (default abfb820) is the revision to compare with: it is unpacked from git and its library
# built in the work folder; the driver of the current tree reads each PDF with either library.
# BUILD_DIR (default: build/ of the repository) holds the current tree's build. PAGES (default 20)
# is how many pages of each PDF are compared. Each document's figures are printed as
# "<name>: <before> <after>".
set -euo pipefail
shopt -s inherit_errexit nullglob

BENCH_NAME="pdftext order"
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"

before_rev="${BEFORE:-abfb820}"
pages="${PAGES:-20}"
bench_require_count PAGES "$pages"
bench_require_tools soffice pdftotext git gunzip

bench_build_driver pdftext_bench bench/pdftext/pdftext_bench
after_lib="$(dirname "$(readlink -f "$bench_build_dir/platform/pdftext/libzqwpdf.so.1")")"

bench_make_workdir

# The library as it was: the same C interface, so the current driver loads it in place of its own.
mkdir -p "$work/before"
git -C "$bench_repo" archive "$before_rev" | tar -x -C "$work/before"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$work/before" -B "$work/before/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$work/before/build" --target zqwpdf >/dev/null
before_lib="$work/before/build/platform/pdftext"
[[ -f "$before_lib/libzqwpdf.so.1" ]] || fail "no library built at $before_rev"

with() { # with <library folder> <driver arguments>...
  local lib="$1"
  shift
  LD_LIBRARY_PATH="$lib" "$driver" "$@"
}
share() { awk '{ printf "%.3f\n", $2 ? $1 / $2 : 1 }'; }

profile="file://$work/profile"
to_pdf() { # to_pdf <folder> <documents>...
  local out="$1"
  shift
  soffice "-env:UserInstallation=$profile" --headless --convert-to pdf --outdir "$out" "$@" >/dev/null 2>&1 || true
}

# Pages of known order.
mkdir -p "$work/pages"
"$driver" columns "$work/pages"
to_pdf "$work/pages" "$work/pages"/*.fodt
echo "# pages of two-column short paragraphs: written order, before after pdftotext"
for doc in "$work/pages"/*.fodt; do
  name="$(basename "$doc" .fodt)"
  pdf="$work/pages/$name.pdf"
  [[ -s "$pdf" ]] || fail "LibreOffice made no $name.pdf"
  with "$before_lib" convert "$pdf" "$work/b.txt" >/dev/null
  with "$after_lib" convert "$pdf" "$work/a.txt" >/dev/null
  pdftotext -q -enc UTF-8 "$pdf" "$work/p.txt"
  echo "$name: $("$driver" order "$work/b.txt" "$work/pages/$name.txt" | share)" \
    "$("$driver" order "$work/a.txt" "$work/pages/$name.txt" | share)" \
    "$("$driver" order "$work/p.txt" "$work/pages/$name.txt" | share)"
done

# Real documents: LibreOffice's text templates as PDF and the PDFs the system ships.
mkdir -p "$work/real" "$work/pagework"
templates=(/usr/lib/libreoffice/share/template/common/*/*.ott /usr/lib/libreoffice/share/template/common/wizard/*/*.ott)
n=0
for t in "${templates[@]}"; do
  n=$((n + 1))
  prefix="$(basename "$(dirname "$t")")"
  cp "$t" "$work/real/$prefix-$(basename "$t")"
done
((n > 0)) || fail "no LibreOffice templates (libreoffice-common)"
to_pdf "$work/real" "$work/real"/*.ott
while IFS= read -r -d '' shipped; do
  name="$(basename "$shipped")"
  if [[ "$name" == *.gz ]]; then
    gunzip -c "$shipped" >"$work/real/shipped-${name%.gz}"
  else
    cp "$shipped" "$work/real/shipped-$name"
  fi
done < <(find /usr/share/doc /usr/lib/libreoffice \( -name '*.pdf' -o -name '*.pdf.gz' \) -type f -print0)

echo "# real PDFs against pdftotext -layout, first $pages pages: before after"
count=0 worse=0 better=0 sum_before=0 sum_after=0
for pdf in "$work/real"/*.pdf; do
  b="$(with "$before_lib" layout-order "$pdf" "$pages" "$work/pagework" | share)" || continue
  a="$(with "$after_lib" layout-order "$pdf" "$pages" "$work/pagework" | share)" || continue
  echo "$(basename "$pdf" .pdf): $b $a"
  count=$((count + 1))
  read -r worse better sum_before sum_after < <(awk -v b="$b" -v a="$a" -v w="$worse" -v g="$better" \
    -v sb="$sum_before" -v sa="$sum_after" \
    'BEGIN { print w + (a < b - 0.0005), g + (a > b + 0.0005), sb + b, sa + a }')
done
echo "real pdfs: $count"
echo "real pdfs worse: $worse"
echo "real pdfs better: $better"
awk -v n="$count" -v b="$sum_before" -v a="$sum_after" 'BEGIN {
  printf "mean order before: %.3f\nmean order after: %.3f\nratio mean order after/before: %.3f\n", b / n, a / n, a / b }'
