# Shared by the benchmark scripts: sourced, never run. Each script sets BENCH_NAME first.
# shellcheck shell=bash

bench_repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench_build_dir="${BUILD_DIR:-$bench_repo/build}"

fail() {
  echo "${BENCH_NAME:-bench}: $*" >&2
  exit 1
}

# bench_require_count <variable name> <value>: a positive whole number or a clear failure.
bench_require_count() {
  [[ "$2" =~ ^[1-9][0-9]*$ ]] || fail "$1 must be a positive whole number"
}

# bench_require_tools <tool>...: every peer and helper the run needs is installed.
bench_require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh)"
  done
}

# bench_build_driver <target> <path below the build folder>: builds the driver, sets $driver.
bench_build_driver() {
  if [[ ! -f "$bench_build_dir/CMakeCache.txt" ]]; then
    cmake -S "$bench_repo" -B "$bench_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
  fi
  cmake --build "$bench_build_dir" --target "$1" >&2
  driver="$bench_build_dir/$2"
  [[ -x "$driver" ]] || fail "no driver at $driver"
}

# bench_make_workdir: a private folder in $work, removed however the script ends.
bench_make_workdir() {
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  trap 'exit 130' INT TERM
}

# bench_seconds_between <start> <stop>: two $EPOCHREALTIME readings as seconds.
bench_seconds_between() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f\n", b - a }'
}

# bench_median <number>...: the median of its arguments.
bench_median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.6f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# bench_median_file <file>: the median of the numbers in a file, one a line.
bench_median_file() {
  local values
  mapfile -t values <"$1"
  bench_median "${values[@]}"
}

# bench_make_documents <folder> <profile URL>: twenty realistic documents made in <folder>/in by
# LibreOffice (four of its own templates, each saved as DOCX, DOC and RTF; four HTML pages of several
# pages each with tables and pictures; four text files of several pages), with the profile given.
# Sets the arrays inputs (the twenty paths) and args ("path:format", the word-processing control's
# format numbers).
bench_make_documents() {
  local dir="$1" profile_url="$2"
  local templates=/usr/lib/libreoffice/share/template/common
  local gallery=/usr/lib/libreoffice/share/gallery
  mkdir -p "$dir/src" "$dir/in" "$dir/conv"
  local n=0 t
  for t in personal/CV.ott offimisc/Businesscard-with-logo.ott wizard/letter/pri-bottle_l.ott wizard/agenda/5blue.ott; do
    [[ -f "$templates/$t" ]] || fail "no LibreOffice template $templates/$t (libreoffice-common)"
    n=$((n + 1))
    cp "$templates/$t" "$dir/src/template$n.ott"
  done
  local filter ext d
  for filter in 'docx:MS Word 2007 XML' 'doc:MS Word 97' 'rtf:Rich Text Format'; do
    ext="${filter%%:*}"
    soffice "-env:UserInstallation=$profile_url" --headless --convert-to "$filter" --outdir "$dir/conv" "$dir"/src/*.ott \
      >/dev/null 2>&1 || true
    for ((d = 1; d <= 4; d++)); do
      [[ -s "$dir/conv/template$d.$ext" ]] || fail "LibreOffice made no template$d.$ext"
      mv "$dir/conv/template$d.$ext" "$dir/in/$ext$d.$ext"
    done
  done
  local pictures=(apples.gif flower.gif sky.gif bigapple.gif) picture
  for picture in "${pictures[@]}"; do
    [[ -f "$gallery/$picture" ]] || fail "no LibreOffice gallery picture $gallery/$picture"
    cp "$gallery/$picture" "$dir/in/"
  done
  local s k r line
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
    } >"$dir/in/html$d.html"
    for ((line = 1; line <= 240; line++)); do
      echo "Line $line of text file $d: the quick brown fox jumps over the lazy dog, again and again."
    done >"$dir/in/text$d.txt"
  done
  inputs=("$dir"/in/*.docx "$dir"/in/*.doc "$dir"/in/*.rtf "$dir"/in/*.html "$dir"/in/*.txt)
  [[ "${#inputs[@]}" -eq 20 ]] || fail "made ${#inputs[@]} inputs, not 20"
  args=()
  local f
  for f in "${inputs[@]}"; do
    case "$f" in
      *.docx) args+=("$f:13") ;; *.doc) args+=("$f:9") ;; *.rtf) args+=("$f:5") ;;
      *.html) args+=("$f:4") ;; *.txt) args+=("$f:1") ;;
    esac
  done
}

# bench_tree_rss_kb <pid>: the resident memory in KiB of the process and all its descendants,
# summed (a page shared by several of them counts in each, as each one's own RSS shows it).
bench_tree_rss_kb() {
  ps -e -o pid=,ppid=,rss= | awk -v root="$1" '
    { parent[$1] = $2; rss[$1] = $3 }
    END {
      for (p in parent) {
        q = p
        for (depth = 0; depth < 64 && q != root && q > 1; depth++) q = parent[q]
        if (q == root) sum += rss[p]
      }
      printf "%d\n", sum
    }'
}

# bench_peak_rss <file> <command>...: runs the command (a shell function too) and writes to file
# the highest resident memory in MiB its process tree reached, read about every 50 ms (a reading
# takes some 30 ms); returns the command's status.
bench_peak_rss() {
  local file="$1"
  shift
  "$@" &
  local pid=$! peak=0 now status=0
  while kill -0 "$pid" 2>/dev/null; do
    now="$(bench_tree_rss_kb "$pid")"
    ((now > peak)) && peak="$now"
    sleep 0.02
  done
  wait "$pid" || status=$?
  awk -v kb="$peak" 'BEGIN { printf "%.0f\n", kb / 1024 }' >"$file"
  return "$status"
}
