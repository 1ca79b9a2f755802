#!/usr/bin/env bash
# Pictures of the windows on a virtual display, as numbered PNG files in the folder named (default:
# build/screens): the main window with a job loaded (and at its smallest), each menu, the editor on
# every row of the job and of the demo job "Special Processes", a box over its window, the window
# after a run and its Log tab, every dialog (each tab page), the language window, the scheduler
# and the scheduler armed, and the PDF-to-text control's two dialogs. For people to look at, not a test; what can be
# measured is checked by the window tests (ui/window_fit_test.cpp).
#
#   scripts/screens.sh [--check] [picture folder] [job file]
# Without a job file the demo job "Documents to Images" of the data folder is used when it is there,
# else a small job of PDFs made on the spot. SCREENS_LANGUAGE=German shows the windows in a shipped
# language; QT_SCALE_FACTOR=1.5 scales them as a 150% desktop does.
#
# --check is the CI's run: the offscreen platform, no display and no office (the small job of PDFs
# only), and a failure unless every picture the tool names was written as a PNG.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
check=0
if [[ "${1:-}" == "--check" ]]; then check=1; shift; fi
out="${1:-$build/screens}"
job="${2:-}"
demo="$root/data/Demo Conversion Jobs/Documents to Images.ZQW"
special="$root/data/Demo Conversion Jobs/Special Processes.ZQW"
if [[ $check == 0 && -z "$job" && -f "$demo" ]]; then job="$demo"; fi

cmake --build "$build" --target loomfold_screens >/dev/null
mkdir -p "$out"
args=("$out")
[[ -n "$job" ]] && args+=("$job")
[[ -n "$job" && -f "$special" ]] && args+=("$special")
# A private runtime folder and home keep the pictures' settings away from the user's own.
export HOME="$out/work-home" XDG_CONFIG_HOME="$out/work-home/.config" XDG_CACHE_HOME="$out/work-home/.cache" \
  XDG_DATA_HOME="$out/work-home/.local/share" XDG_RUNTIME_DIR="$out/work-runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The demo job names its documents where a first start of lomf copies them (%APPDATA%).
settings="$XDG_CONFIG_HOME/Brimwell, Inc/Loomfold"
rm -rf "$settings/Demo Data" && mkdir -p "$settings" && cp -r "$root/data/Demo Data" "$settings/"
tool="$build/app/loomfold_screens"
if [[ $check == 0 ]]; then
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" "$tool" "${args[@]}"
  echo "screens: pictures in $out"
  exit 0
fi

rm -f "$out"/*.png
listed="$(QT_QPA_PLATFORM=offscreen "$tool" "${args[@]}")"
count=0
while IFS= read -r picture; do
  [[ -n "$picture" ]] || continue
  if [[ "$(head -c 8 "$picture" | od -An -tx1 | tr -d ' \n')" != "89504e470d0a1a0a" ]]; then
    echo "screens: $picture is not a PNG picture" >&2
    exit 1
  fi
  count=$((count + 1))
done <<<"$listed"
made="$(find "$out" -maxdepth 1 -name '*.png' | wc -l)"
if [[ $count -lt 30 || $made -ne $count ]]; then
  echo "screens: $count pictures named, $made written; expected every window's" >&2
  exit 1
fi
echo "screens: $count pictures checked in $out"
