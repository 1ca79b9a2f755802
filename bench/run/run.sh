#!/usr/bin/env bash
# Twenty documents to JPEG pages at 150 dpi: through a job run by ConversionJobBegin (one warm
# office for the run, MuPDF for the pages), against `soffice --headless --convert-to pdf` once per
# file followed by `pdftoppm -jpeg -r 150`, and against one soffice call for all files followed by
# pdftoppm. Prints where a document's time goes in our run, the median wall seconds of each way and
# the ratios ours/peer, then the time of each tenth of a long job of small rows.
#
#   bench/run/run.sh
#
# The documents are made here: four of LibreOffice's own templates, each saved as DOCX, DOC and
# RTF; four HTML pages of several pages each with tables and pictures; four text files of several
# pages. BUILD_DIR (default: build/ of the repository) is configured if it has no cache yet and the
# driver is built there. RUNS (default 3) sets how many times each way runs; ROWS (default 30000)
# the length of the long job.
set -euo pipefail
shopt -s inherit_errexit

BENCH_NAME="run bench"
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"
runs="${RUNS:-3}"
rows="${ROWS:-30000}"
bench_require_count RUNS "$runs"
bench_require_count ROWS "$rows"
bench_require_tools soffice pdftoppm
bench_build_driver run_bench bench/run/run_bench
bench_make_workdir
# Private profiles, so a running office of the user's is neither used nor disturbed; both are
# set up before the timing starts.
profile="file://$work/profile"
export XDG_CACHE_HOME="$work/cache"

# ---- The inputs ---------------------------------------------------------------------------------
templates=/usr/lib/libreoffice/share/template/common
gallery=/usr/lib/libreoffice/share/gallery
mkdir -p "$work/src" "$work/in" "$work/conv"
n=0
for t in personal/CV.ott offimisc/Businesscard-with-logo.ott wizard/letter/pri-bottle_l.ott wizard/agenda/5blue.ott; do
  [[ -f "$templates/$t" ]] || fail "no LibreOffice template $templates/$t (libreoffice-common)"
  n=$((n + 1))
  cp "$templates/$t" "$work/src/template$n.ott"
done
convert_to() { # <filter spec> <extension>
  soffice "-env:UserInstallation=$profile" --headless --convert-to "$1" --outdir "$work/conv" "$work"/src/*.ott \
    >/dev/null 2>&1 || true
  local d
  for ((d = 1; d <= 4; d++)); do
    [[ -s "$work/conv/template$d.$2" ]] || fail "LibreOffice made no template$d.$2"
    mv "$work/conv/template$d.$2" "$work/in/$2$d.$2"
  done
}
convert_to 'docx:MS Word 2007 XML' docx
convert_to 'doc:MS Word 97' doc
convert_to 'rtf:Rich Text Format' rtf
for picture in apples.gif flower.gif sky.gif bigapple.gif; do
  [[ -f "$gallery/$picture" ]] || fail "no LibreOffice gallery picture $gallery/$picture"
  cp "$gallery/$picture" "$work/in/"
done
pictures=(apples.gif flower.gif sky.gif bigapple.gif)
for ((d = 1; d <= 4; d++)); do
  {
    echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Bench</title></head><body>'
    for ((s = 1; s <= 8; s++)); do
      echo "<h1>Report $d, section $s</h1>"
      echo "<p><img src=\"${pictures[$(((d + s) % 4))]}\" width=\"240\" height=\"160\" alt=\"picture\"></p>"
      for ((k = 0; k < 5; k++)); do
        echo "<p>Paragraph $k. The quick brown fox jumps over the lazy dog; pack my box with five dozen"
        echo "liquor jugs. Sphinx of black quartz, judge my vow. How vexingly quick daft zebras jump!</p>"
      done
      echo '<table border="1"><tr><th>Region</th><th>Q1</th><th>Q2</th><th>Q3</th><th>Q4</th></tr>'
      for ((r = 1; r <= 8; r++)); do
        echo "<tr><td>Region $r</td><td>$((d * r))</td><td>$((s + r))</td><td>$((d + s))</td><td>$((r * s))</td></tr>"
      done
      echo '</table>'
    done
    echo '</body></html>'
  } >"$work/in/html$d.html"
  {
    for ((line = 1; line <= 240; line++)); do
      echo "Line $line of text file $d: the quick brown fox jumps over the lazy dog, again and again."
    done
  } >"$work/in/text$d.txt"
done
inputs=("$work"/in/*.docx "$work"/in/*.doc "$work"/in/*.rtf "$work"/in/*.html "$work"/in/*.txt)
[[ "${#inputs[@]}" -eq 20 ]] || fail "made ${#inputs[@]} inputs, not 20"
args=()
for f in "${inputs[@]}"; do
  case "$f" in
    *.docx) args+=("$f:13") ;; *.doc) args+=("$f:9") ;; *.rtf) args+=("$f:5") ;;
    *.html) args+=("$f:4") ;; *.txt) args+=("$f:1") ;;
  esac
done
# Both offices' profiles are set up once, as a real run finds them.
mkdir -p "$work/warm"
"$driver" run "$work/warm" "${args[0]}" 2>/dev/null || fail "the driver failed on ${args[0]}"
soffice "-env:UserInstallation=$profile" --headless --convert-to pdf --outdir "$work/warm" "${inputs[0]}" \
  >/dev/null 2>&1 || true

# ---- Where a document's time goes ---------------------------------------------------------------
mkdir -p "$work/stages"
echo "stages, summed over the 20 documents:"
"$driver" stages "$work/stages" "${args[@]}" | sed 's/^/  /' || fail "the driver failed on a stage"

# ---- Timing -------------------------------------------------------------------------------------
# time_way <name> <command>...: runs the command into empty folders, appends its wall seconds to
# $work/<name>.time and checks that every input gave at least one JPEG page.
time_way() {
  local name="$1"
  shift
  rm -rf "$work/out" "$work/pdf" && mkdir "$work/out" "$work/pdf"
  local start="$EPOCHREALTIME"
  "$@"
  bench_seconds_between "$start" "$EPOCHREALTIME" >>"$work/$name.time"
  local f base
  for f in "${inputs[@]}"; do
    base="$(basename "$f")"
    base="${base%.*}"
    compgen -G "$work/out/$base*.jpg" >/dev/null || fail "$name wrote no JPEG for $(basename "$f")"
  done
  find "$work/out" -name '*.jpg' -size +0 | wc -l >"$work/$name.pages"
}
ours_run() { "$driver" run "$work/out" "${args[@]}" || fail "the driver failed"; }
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
# Our driver names pages after the whole input name ("docx1.docx-00001.jpg"); soffice's PDFs drop
# the extension, so inputs differing only by extension would clash there: ours runs first each
# round and the peers after it.
for ((i = 0; i < runs; i++)); do
  time_way ours ours_run
  time_way soffice_per_file per_file_run
  time_way soffice_batch batch_run
done

median_of() { bench_median_file "$work/$1.time"; }
ours="$(median_of ours)"
echo "documents: 20"
echo "runs: $runs"
echo "pages written: ours $(cat "$work/ours.pages"), soffice and pdftoppm $(cat "$work/soffice_batch.pages")"
printf 'ours seconds: %.3f\n' "$ours"
for peer in soffice_per_file soffice_batch; do
  peer_seconds="$(median_of "$peer")"
  printf '%s seconds: %.3f\n' "$peer" "$peer_seconds"
  awk -v a="$ours" -v b="$peer_seconds" -v n="ours/$peer" 'BEGIN { printf "ratio %s time: %.2f\n", n, a / b }'
done

# ---- A long job ---------------------------------------------------------------------------------
echo "long job of one-page PDF rows (each tenth should take about as long as the first):"
"$driver" rows "$rows" "$work/warm/$(basename "${inputs[0]%.*}").pdf" | sed 's/^/  /' || fail "the long job failed"
