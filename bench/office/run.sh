#!/usr/bin/env bash
# Twenty documents (four each of DOCX, DOC, RTF, HTML and text, made here by LibreOffice from
# generated HTML) to PDF: through our word-processing control on one warm office, with
# `soffice --headless --convert-to pdf` once per file, and with one soffice call for all files.
# Prints the median wall seconds of each and the ratios ours/peer. Every way must write all twenty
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
mkdir -p "$work/src" "$work/in"
for ((d = 1; d <= 4; d++)); do
  {
    echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Bench</title></head><body>'
    for ((s = 1; s <= 6; s++)); do
      echo "<h1>Document $d, section $s</h1>"
      for ((k = 0; k < 4; k++)); do
        echo "<p>Paragraph $k. The quick brown fox jumps over the lazy dog; pack my box with five dozen"
        echo "liquor jugs. Sphinx of black quartz, judge my vow. How vexingly quick daft zebras jump!</p>"
      done
      echo '<table border="1"><tr><th>Region</th><th>Q1</th><th>Q2</th></tr>'
      for ((r = 1; r <= 5; r++)); do echo "<tr><td>Region $r</td><td>$((d * r))</td><td>$((s + r))</td></tr>"; done
      echo '</table>'
    done
    echo '</body></html>'
  } >"$work/src/doc$d.html"
done
convert_to() { # <filter spec> <extension>
  soffice "-env:UserInstallation=$profile" --headless --infilter="HTML (StarWriter)" --convert-to "$1" \
    --outdir "$work/conv" "$work"/src/*.html >/dev/null 2>&1 || true
  for ((d = 1; d <= 4; d++)); do
    [[ -s "$work/conv/doc$d.$2" ]] || fail "LibreOffice made no doc$d.$2"
    mv "$work/conv/doc$d.$2" "$work/in/$2$d.$2"
  done
}
convert_to 'docx:MS Word 2007 XML' docx
convert_to 'doc:MS Word 97' doc
convert_to 'rtf:Rich Text Format' rtf
convert_to 'txt:Text (encoded):UTF8' txt
for ((d = 1; d <= 4; d++)); do cp "$work/src/doc$d.html" "$work/in/html$d.html"; done
inputs=("$work"/in/*)
[[ "${#inputs[@]}" -eq 20 ]] || fail "made ${#inputs[@]} inputs, not 20"
args=()
for f in "${inputs[@]}"; do
  case "$f" in
    *.docx) args+=("$f:13") ;; *.doc) args+=("$f:9") ;; *.rtf) args+=("$f:5") ;;
    *.html) args+=("$f:4") ;; *.txt) args+=("$f:1") ;;
  esac
done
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
  local written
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
