#!/usr/bin/env bash
# Twenty documents (four each of DOCX, DOC, RTF, HTML and text, made here by LibreOffice from
# generated HTML) to PDF: through our word-processing control on one warm office, with
# `soffice --headless --convert-to pdf` once per file, and with one soffice call for all files.
# Prints the wall seconds of each and the ratios. Every way must write all twenty PDFs.
#
#   bench/office/run.sh
#
# BUILD_DIR (default: build/ of the repository) is configured if it has no cache yet and the driver
# is built there.
set -euo pipefail
shopt -s inherit_errexit

repo="$(cd "$(dirname "$0")/../.." && pwd)"
build_dir="${BUILD_DIR:-$repo/build}"

fail() {
  echo "office bench: $*" >&2
  exit 1
}
for tool in soffice mutool; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh)"
done

if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
  cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
fi
cmake --build "$build_dir" --target office_bench >&2
driver="$build_dir/bench/office/office_bench"
[[ -x "$driver" ]] || fail "no driver at $driver"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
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
check_out() { # <name>
  local written
  written="$(find "$work/out" -name '*.pdf' -size +0 | wc -l)"
  [[ "$written" -eq 20 ]] || fail "$1 wrote $written PDFs, not 20"
}
seconds() { # <start> <stop>
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'
}
rm -rf "$work/out" && mkdir "$work/out"
start="$EPOCHREALTIME"
"$driver" "$work/out" "${args[@]}" || fail "the driver failed"
ours="$(seconds "$start" "$EPOCHREALTIME")"
check_out ours

rm -rf "$work/out" && mkdir "$work/out"
start="$EPOCHREALTIME"
for f in "${inputs[@]}"; do
  soffice "-env:UserInstallation=$profile" --headless --convert-to pdf --outdir "$work/out" "$f" >/dev/null 2>&1 || true
done
per_file="$(seconds "$start" "$EPOCHREALTIME")"
check_out soffice_per_file

rm -rf "$work/out" && mkdir "$work/out"
start="$EPOCHREALTIME"
soffice "-env:UserInstallation=$profile" --headless --convert-to pdf --outdir "$work/out" "${inputs[@]}" >/dev/null 2>&1 || true
batch="$(seconds "$start" "$EPOCHREALTIME")"
check_out soffice_batch

echo "documents: 20"
echo "ours seconds: $ours"
echo "soffice_per_file seconds: $per_file"
echo "soffice_batch seconds: $batch"
awk -v a="$per_file" -v b="$ours" 'BEGIN { printf "ratio soffice_per_file/ours time: %.2f\n", a / b }'
awk -v a="$batch" -v b="$ours" 'BEGIN { printf "ratio soffice_batch/ours time: %.2f\n", a / b }'
